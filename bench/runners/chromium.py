"""Chromium with a fresh profile, every host mapped to the fixture server."""

import os
import tempfile



CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-quic"]


class Chromium:
    """Chromium with a fresh profile, every host mapped to the fixture server."""
    name = "Chromium"

    def __init__(self, args, env, port):
        self.args, self.base_env, self.port = args, env, port

    def fresh(self):
        """A fresh profile's folder, which also names the browser's processes on their command lines."""
        return tempfile.mkdtemp(prefix="bench-chromium-")

    def command(self, folder, urls):
        command = [self.args.chromium, f"--user-data-dir={folder}"] + CHROMIUM_FLAGS
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        return command + [f"--host-resolver-rules=MAP * 127.0.0.1:{self.port}"] + self.args.chromium_extra + urls

    def env(self, folder):
        return self.base_env
