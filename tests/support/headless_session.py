#!/usr/bin/python3
"""A private desktop for one test: an X server, a session bus, the accessibility bus, a Wayland
compositor; each only when asked for, all on a folder of this run's own and ended on every way out.

Around a command (the simplest; the command's exit status is passed on):

    headless_session.py [--x11] [--dbus] [--atspi] [--wayland] [--logs DIR] -- COMMAND [ARG...]

For a shell script that needs the session in the middle of its run:

    eval "$(/usr/bin/python3 tests/support/headless_session.py start --owner $$ --x11 --dbus)"
    ...                                      # DISPLAY, DBUS_SESSION_BUS_ADDRESS, ... are set
    /usr/bin/python3 tests/support/headless_session.py stop     # or just exit: it ends with $$

From Python (atspi_play.py, bench/run.py):

    with HeadlessSession(x11=True, atspi=True) as session:
        subprocess.run(argv, env=session.env)     # or: os.environ.update(session.variables)

What it sets: DISPLAY (--x11: Xvfb on a display number it picks itself), DBUS_SESSION_BUS_ADDRESS
(--dbus), the accessibility bus on that session bus (--atspi, implies --dbus), WAYLAND_DISPLAY
(--wayland: weston's headless backend), and always XDG_RUNTIME_DIR, a new folder of mode 700. It
unsets what would lead a program to the caller's own desktop (WAYLAND_DISPLAY unless --wayland,
AT_SPI_BUS_ADDRESS, SESSION_MANAGER, and DBUS_SESSION_BUS_ADDRESS unless --dbus).

Every process started here, by the test or by the buses (the accessibility registry is started
by D-Bus activation, away from us), carries CANTERLY_SESSION=<token> in its environment, and the
end of the session ends every process that carries it: after the command, on SIGTERM, SIGINT and
SIGHUP, and, through a guardian process that watches this one, after a SIGKILL too (as CTest
sends at a timeout). The folder goes with it.

Exit status of the command forms: the command's, 128 + N when a signal N ended it or the session,
1 when the session could not start, and --skip-status (e.g. 77) when a tool it needs is missing.
"""

import argparse
import glob
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TOKEN_VARIABLE = "CANTERLY_SESSION"
PID_VARIABLE = "CANTERLY_SESSION_PID"
ATSPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
WESTON_HEADLESS_BACKEND = "/usr/lib/*/libweston-*/headless-backend.so"
DEFAULT_SCREEN = "1280x1024x24"
STARTUP_SECONDS = 15


class SessionError(Exception):
    pass


class MissingTool(SessionError):
    pass


def need(tool, package):
    if os.path.isabs(tool):
        if os.access(tool, os.X_OK):
            return tool
    elif shutil.which(tool):
        return shutil.which(tool)
    raise MissingTool(f"needs {tool} (Debian package {package})")


def tagged_pids(token, spare=()):
    """The processes whose environment holds this session's token, other than those in spare."""
    entry = f"{TOKEN_VARIABLE}={token}".encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in spare:
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as file:
                if entry in file.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass  # gone meanwhile, or not ours to read
    return found


def signal_each(pids, signum):
    for pid in pids:
        try:
            os.kill(pid, signum)
        except OSError:
            pass  # gone meanwhile


def end_tagged(token, spare=(), grace=3.0):
    """SIGTERM to every process with the token, SIGKILL to those left after grace seconds."""
    spare = {os.getpid(), *spare}
    pids = tagged_pids(token, spare)
    signal_each(pids, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while pids and time.monotonic() < deadline:
        time.sleep(0.05)
        pids = tagged_pids(token, spare)
    signal_each(pids, signal.SIGKILL)


def signal_group(process, signum):
    try:
        os.killpg(process.pid, signum)
    except OSError:
        pass  # the group is empty


def end_process(process, grace=3.0):
    """Ends a process started in a group of its own, and the rest of its group: SIGTERM to the
    group unless the process has ended already, then, after at most grace seconds, SIGKILL to
    the group, which also reaches children that outlive the process; reaps it."""
    if process.poll() is None:
        signal_group(process, signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    signal_group(process, signal.SIGKILL)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass


def remove_stale_folders(root):
    """Removes the folders of earlier sessions whose process is gone without cleaning up."""
    for name in os.listdir(root):
        parts = name.split(".")
        if len(parts) == 3 and parts[0] == "canterly-session" and parts[1].isdigit():
            path = os.path.join(root, name)
            if not os.path.exists(f"/proc/{parts[1]}") and os.stat(path).st_uid == os.getuid():
                shutil.rmtree(path, ignore_errors=True)


def guard(token, folder):
    """The guardian: waits until the session's process closes its end of stdin, then, unless it
    said "done" first, ends the session's processes and removes its folder."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    said = b""
    while True:
        chunk = os.read(0, 64)
        if not chunk:
            break
        said += chunk
    if said != b"done":
        end_tagged(token, grace=1.0)
        shutil.rmtree(folder, ignore_errors=True)


class HeadlessSession:
    def __init__(self, x11=False, dbus=False, atspi=False, wayland=False,
                 screen=DEFAULT_SCREEN, logs=None):
        self.x11, self.atspi, self.wayland = x11, atspi, wayland
        self.dbus = dbus or atspi
        self.screen = screen
        self.logs = logs
        self.folder = None
        self.token = f"{os.getpid()}-{time.time_ns()}-{os.urandom(4).hex()}"
        self.processes = []  # (name, Popen), in the order started
        self.variables = {}  # what a program started in the session needs set
        self.unset = []  # what it needs unset; a name also in variables is set to that value
        self._guardian = None

    # --- the environment for programs in the session ---

    @property
    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in self.unset}
        env.update(self.variables)
        return env

    def apply(self):
        """Makes this process's environment the session's, for everything it starts later."""
        for name in self.unset:
            os.environ.pop(name, None)
        os.environ.update(self.variables)

    def shell_exports(self):
        lines = [f"unset {name}" for name in self.unset]
        lines += [f"export {name}={shell_quote(value)}" for name, value in self.variables.items()]
        return "\n".join(lines) + "\n"

    # --- start and stop ---

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        tools = []
        if self.x11:
            tools.append(("Xvfb", "xvfb"))
        if self.dbus:
            tools += [("dbus-daemon", "dbus"), ("dbus-send", "dbus")]
        if self.atspi:
            tools.append((ATSPI_LAUNCHER, "at-spi2-core"))
        if self.wayland:
            tools.append(("weston", "weston"))
        for tool, package in tools:
            need(tool, package)
        if self.wayland and not glob.glob(WESTON_HEADLESS_BACKEND):
            raise MissingTool("needs weston's headless backend (Debian package weston)")

        root = tempfile.gettempdir()
        remove_stale_folders(root)
        self.folder = tempfile.mkdtemp(prefix=f"canterly-session.{os.getpid()}.", dir=root)
        os.chmod(self.folder, 0o700)
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        if self.logs is None:
            self.logs = os.path.join(self.folder, "logs")
        os.makedirs(self.logs, exist_ok=True)
        self._start_guardian()

        self.variables = {TOKEN_VARIABLE: self.token, "XDG_RUNTIME_DIR": runtime}
        # WAYLAND_DISPLAY stays unset with --wayland too, so that the servers started before
        # weston do not see the caller's; weston's socket is set over it.
        self.unset = ["AT_SPI_BUS_ADDRESS", "SESSION_MANAGER", "WAYLAND_DISPLAY"]
        if not self.dbus:
            self.unset.append("DBUS_SESSION_BUS_ADDRESS")
        if self.x11:
            self.variables["DISPLAY"] = ":" + self._start_reporting(
                "xvfb", ["Xvfb", "-displayfd", "{fd}", "-screen", "0", self.screen, "-dpi", "96",
                         "-nolisten", "tcp", "-noreset"], "the X server's display number")
        else:
            self.unset.append("DISPLAY")
        if self.dbus:
            self.variables["DBUS_SESSION_BUS_ADDRESS"] = self._start_reporting(
                "session-bus", ["dbus-daemon", "--session", "--nofork", "--nosyslog",
                                f"--address=unix:path={runtime}/session-bus",
                                "--print-address={fd}"], "the session bus's address")
        if self.atspi:
            self._start("at-spi-bus", [ATSPI_LAUNCHER, "--launch-immediately"])
            self._wait("the accessibility bus to own org.a11y.Bus", self._atspi_up)
        if self.wayland:
            socket = "wayland-canterly"
            self._start("weston", ["weston", "--backend=headless-backend.so", f"--socket={socket}",
                                   "--width=1280", "--height=1024",
                                   "--idle-time=0", "--no-config"])
            self._wait("weston's socket", lambda: os.path.exists(os.path.join(runtime, socket)))
            self.variables["WAYLAND_DISPLAY"] = socket

    def stop(self):
        """Ends everything of the session, newest first, and removes its folder. Idempotent."""
        for name, process in reversed(self.processes):
            end_process(process)
        self.processes = []
        end_tagged(self.token)
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
        if self._guardian:
            try:
                self._guardian.stdin.write(b"done")
                self._guardian.stdin.close()
            except OSError:
                pass
            self._guardian.wait()
            self._guardian = None

    def launch(self, name, argv, env=None):
        """Starts a program in the session, in a process group of its own, its output in the
        log NAME; the session's end ends it, before the servers."""
        return self._start(name, argv, env=env)

    def end(self, process, grace=3.0):
        """Ends a program that launch() started, with its group, before the session's end. The
        session forgets it, so that its end does not signal a group whose number may since have
        been given to another."""
        end_process(process, grace)
        self.processes = [entry for entry in self.processes if entry[1] is not process]

    def log_tails(self):
        """The last lines of every log of the programs and servers started here, as text."""
        tails = [(name, self.log_tail(name).strip()) for name, _ in self.processes]
        return "\n".join(f"--- {name} log ---\n{text}" for name, text in tails if text)

    def log_tail(self, name, characters=4000):
        try:
            with open(os.path.join(self.logs, f"{name}.log"), errors="replace") as file:
                return file.read()[-characters:]
        except OSError:
            return ""

    # --- helpers ---

    def _start_guardian(self):
        env = {k: v for k, v in os.environ.items() if k != TOKEN_VARIABLE}
        self._guardian = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "guard", self.token, self.folder],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=env, start_new_session=True)

    def _start(self, name, argv, pass_fds=(), env=None):
        with open(os.path.join(self.logs, f"{name}.log"), "wb") as output:
            process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=subprocess.STDOUT,
                                       pass_fds=pass_fds, start_new_session=True)
        self.processes.append((name, process))
        return process

    def _start_reporting(self, name, argv, what):
        """Starts a server that writes one line (its display, its address) to a descriptor
        once it accepts clients, and returns that line."""
        read_end, write_end = os.pipe()
        try:
            argv = [arg.replace("{fd}", str(write_end)) for arg in argv]
            process = self._start(name, argv, pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            line = b""
            deadline = time.monotonic() + STARTUP_SECONDS
            while not line.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([read_end], [], [], 0.1)
                if ready:
                    chunk = os.read(read_end, 256)
                    if not chunk:
                        break
                    line += chunk
                elif process.poll() is not None:
                    break
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        text = line.decode(errors="replace").strip()
        if not text:
            raise SessionError(f"{name} gave no {what}:\n{self.log_tail(name)}")
        return text

    def _wait(self, what, probe):
        deadline = time.monotonic() + STARTUP_SECONDS
        while not probe():
            for name, process in self.processes:
                if process.poll() is not None:
                    raise SessionError(f"{name} ended while waiting for {what}:\n"
                                       f"{self.log_tail(name)}")
            if time.monotonic() > deadline:
                raise SessionError(f"gave up after {STARTUP_SECONDS} s waiting for {what}")
            time.sleep(0.05)

    def _atspi_up(self):
        # Asks for the name's owner only, which does not make the bus start a second launcher.
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.a11y.Bus"], env=self.env, stdin=subprocess.DEVNULL,
            capture_output=True, text=True, timeout=10)
        return "boolean true" in result.stdout


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


class Stopped(Exception):
    def __init__(self, signum):
        super().__init__(f"signal {signum}")
        self.signum = signum


def raise_on_signals():
    def handler(signum, frame):
        raise Stopped(signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, handler)


def unstarted_status(error, skip_status=77):
    """Says why a session did not start and returns the exit status for it: skip_status when a
    tool is missing (a skip if that is 77), else 1."""
    if isinstance(error, MissingTool):
        print(f"skipped: {error}" if skip_status == 77 else f"FAILED: {error}", flush=True)
        return skip_status
    print(f"FAILED: the session did not start: {error}", flush=True)
    return 1


def session_from(args):
    return HeadlessSession(x11=args.x11, dbus=args.dbus, atspi=args.atspi, wayland=args.wayland,
                           screen=args.screen, logs=args.logs)


def run_command(args):
    """Runs the command inside a session and returns its exit status."""
    raise_on_signals()
    try:
        with session_from(args) as session:
            child = subprocess.Popen(args.command, env=session.env, stdin=subprocess.DEVNULL)
            try:
                status = child.wait()
            except Stopped as stopped:
                child.send_signal(stopped.signum)
                status = 128 + stopped.signum
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    pass  # the session's end kills it
            return 128 - status if status < 0 else status
    except Stopped as stopped:
        return 128 + stopped.signum


def start_detached(args):
    """Starts a session that outlives this process and lasts until the owner's process ends or
    `stop` is called; prints the shell lines that make it the caller's."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid:
        os.close(write_end)
        with os.fdopen(read_end, "rb") as reply:
            text = reply.read().decode()
        status, _, rest = text.partition("\n")
        if status != "ok":
            print(f"headless_session: {rest}", file=sys.stderr)
            return args.skip_status if status == "missing" else 1
        sys.stdout.write(rest)
        return 0

    os.close(read_end)
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    status = 0
    try:
        owner = os.pidfd_open(args.owner)
    except OSError as error:
        os.write(write_end, f"failed\nno process {args.owner}: {error}".encode())
        os._exit(1)
    ended = []
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, lambda signum, frame: ended.append(signum))
    session = session_from(args)
    try:
        session.start()
        exports = session.shell_exports() + f"export {PID_VARIABLE}={os.getpid()}\n"
        os.write(write_end, b"ok\n" + exports.encode())
        os.close(write_end)
        while not ended:
            try:
                if select.select([owner], [], [], 1.0)[0]:
                    break
            except InterruptedError:
                pass
    except MissingTool as error:
        os.write(write_end, f"missing\n{error}".encode())
        status = 1
    except BaseException as error:
        os.write(write_end, f"failed\n{error}".encode())
        status = 1
    finally:
        session.stop()
    os._exit(status)


def stop_detached(args, argv):
    if TOKEN_VARIABLE in os.environ:
        # The session ends every process that carries its token: this one must not.
        env = {k: v for k, v in os.environ.items() if k != TOKEN_VARIABLE}
        env[PID_VARIABLE] = str(args.pid or env.get(PID_VARIABLE, "0"))
        os.execve(sys.executable, [sys.executable, os.path.abspath(__file__), *argv[1:]], env)
    pid = args.pid or int(os.environ.get(PID_VARIABLE, "0"))
    if not pid:
        print(f"headless_session: no session to stop ({PID_VARIABLE} is not set)", file=sys.stderr)
        return 1
    try:
        handle = os.pidfd_open(pid)
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return 0
    select.select([handle], [], [], 20.0)
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "guard":
        guard(argv[2], argv[3])
        return 0

    def add_session_options(parser):
        parser.add_argument("--x11", action="store_true", help="an X server (Xvfb)")
        parser.add_argument("--dbus", action="store_true", help="a session bus")
        parser.add_argument("--atspi", action="store_true",
                            help="the accessibility bus (with a session bus)")
        parser.add_argument("--wayland", action="store_true",
                            help="a Wayland compositor (weston, headless)")
        parser.add_argument("--screen", default=DEFAULT_SCREEN, help="the X screen, WxHxDEPTH")
        parser.add_argument("--logs", help="the folder for the servers' output")
        parser.add_argument("--skip-status", type=int, default=1,
                            help="exit status when a tool is missing (default 1)")

    if len(argv) > 1 and argv[1] in ("start", "stop"):
        parser = argparse.ArgumentParser(prog=f"{argv[0]} {argv[1]}")
        if argv[1] == "start":
            add_session_options(parser)
            parser.add_argument("--owner", type=int, required=True,
                                help="the process whose end ends the session (a shell's $$)")
            args = parser.parse_args(argv[2:])
            return start_detached(args)
        parser.add_argument("--pid", type=int, help=f"the session's process (default ${PID_VARIABLE})")
        return stop_detached(parser.parse_args(argv[2:]), argv)

    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_session_options(parser)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv[1:])
    if args.command[:1] == ["--"]:
        args.command = args.command[1:]
    if not args.command:
        parser.error("no command given")
    try:
        return run_command(args)
    except SessionError as error:
        return unstarted_status(error, args.skip_status)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
