"""The runs, a module for each program: Tarnivo started, clicked and measured, once with a screen
reader on, and over forty searches (tarnivo); Qt WebEngine alone given the same addresses
(webengine); Chromium and Firefox started with the same eleven pages in eleven tabs (chromium,
firefox, and browsers for what they share); the layout benchmark (layout); the Xvfb they all run
on and the accessibility bus (session); what every run shares (common)."""
