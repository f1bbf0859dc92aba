"""Firefox ESR with a fresh profile, the fixture server its proxy."""

import json
import os
import tempfile

from .chromium import Chromium


# Firefox has no host-resolver rules: the fixture server is its proxy for every host, so nothing
# leaves the machine. Its fresh profile shows no first-run pages and starts none of the connections
# it makes on its own (updates, telemetry, studies, remote settings, safe browsing, captive portal).
FIREFOX_PREFS = {
    "network.proxy.type": 1, "network.proxy.http": "127.0.0.1", "network.proxy.ssl": "127.0.0.1",
    "network.proxy.share_proxy_settings": True, "network.proxy.no_proxies_on": "",
    "network.proxy.allow_hijacking_localhost": True, "network.trr.mode": 5, "network.dns.disablePrefetch": True,
    "network.prefetch-next": False, "network.http.speculative-parallel-limit": 0,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "browser.shell.checkDefaultBrowser": False, "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "", "startup.homepage_welcome_url.additional": "",
    "startup.homepage_override_url": "", "browser.aboutwelcome.enabled": False,
    "trailhead.firstrun.didSeeAboutWelcome": True, "datareporting.policy.firstRunURL": "",
    "browser.startup.page": 0, "browser.startup.homepage": "about:blank", "browser.newtabpage.enabled": False,
    "browser.newtab.preload": False, "browser.tabs.warnOnClose": False, "browser.sessionstore.resume_from_crash": False,
    "toolkit.startup.max_resumed_crashes": -1, "browser.disableResetPrompt": True,
    "datareporting.policy.dataSubmissionEnabled": False, "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False, "toolkit.telemetry.unified": False, "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False, "browser.ping-centre.telemetry": False,
    "browser.newtabpage.activity-stream.feeds.telemetry": False, "browser.newtabpage.activity-stream.telemetry": False,
    "app.update.auto": False, "app.update.enabled": False, "app.normandy.enabled": False, "app.normandy.api_url": "",
    "app.shield.optoutstudies.enabled": False, "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False, "extensions.systemAddon.update.enabled": False,
    "extensions.pocket.enabled": False, "browser.search.update": False, "browser.region.update.enabled": False,
    "browser.region.network.url": "", "services.settings.server": "data:,#remote-settings-dummy/v1",
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.provider.google4.updateURL": "", "browser.safebrowsing.provider.mozilla.updateURL": "",
    "browser.crashReports.unsubmittedCheck.enabled": False, "browser.tabs.crashReporting.sendReport": False,
    "browser.discovery.enabled": False, "browser.urlbar.speculativeConnect.enabled": False,
    "browser.search.suggest.enabled": False, "media.gmp-manager.url": "", "media.gmp-gmpopenh264.enabled": False,
    "geo.enabled": False, "dom.push.enabled": False, "dom.push.serverURL": "", "browser.uitour.enabled": False,
    "identity.fxaccounts.enabled": False, "dom.private-attribution.submission.enabled": False,
    # The addresses as given: http, no attempt at https first.
    "dom.security.https_first": False, "dom.security.https_first_schemeless": False,
    "telemetry.fog.test.localhost_port": -1, "datareporting.usage.uploadEnabled": False,
    "browser.newtabpage.activity-stream.feeds.topsites": False,
    "browser.newtabpage.activity-stream.showSponsored": False,
    "browser.newtabpage.activity-stream.showSponsoredTopSites": False, "browser.topsites.contile.enabled": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "browser.newtabpage.activity-stream.feeds.discoverystreamfeed": False,
    "browser.newtabpage.activity-stream.unifiedAds.tiles.enabled": False,
    "browser.newtabpage.activity-stream.unifiedAds.spocs.enabled": False, "browser.urlbar.quicksuggest.enabled": False,
    "media.gmp-widevinecdm.enabled": False, "media.gmp-widevinecdm.visible": False, "media.eme.enabled": False,
    "media.gmp-widevinecdm.allow-chromium-update": False,
}


class Firefox(Chromium):
    """Firefox with a fresh profile whose user.js holds FIREFOX_PREFS, the fixture server its proxy;
    the profile's folder is the HOME it runs with, so that nothing of the user's is read or written."""
    name = "Firefox"

    def fresh(self):
        home = tempfile.mkdtemp(prefix="bench-firefox-")
        os.mkdir(os.path.join(home, "profile"))
        prefs = dict(FIREFOX_PREFS, **{"network.proxy.http_port": self.port, "network.proxy.ssl_port": self.port})
        with open(os.path.join(home, "profile", "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        return home

    def command(self, folder, urls):
        return [self.args.firefox, "--profile", os.path.join(folder, "profile"), "--no-remote", "--new-instance"] + urls

    def env(self, folder):
        # The last lets services.settings.server move the remote settings' server.
        return dict(self.base_env, HOME=folder, XDG_CACHE_HOME=os.path.join(folder, "cache"),
                    XDG_CONFIG_HOME=os.path.join(folder, "config"), MOZ_CRASHREPORTER_DISABLE="1",
                    MOZ_REMOTE_SETTINGS_DEVTOOLS="1")
