#!/usr/bin/python3
"""A whole game by keys under Debian's Orca, with what Orca says written to a file and checked.

Usage:
    orca_play.py CANTERLY [--keep-log FILE]

speech-dispatcher's generic module writes every utterance to a file (GenericExecuteSynth runs
printf), in a private session of tests/support/player.py: Xvfb, the session bus, the
accessibility bus with its IsEnabled switch on, openbox (without a window manager no window takes
the keyboard back after a window over it closes), a private home and settings. The game runs
with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. It is played by xdotool keys:
  * Tab to the stake box: the stake said whole ("10"), with the score it may not exceed; a stake
    of 500, refused with its message; 10 again;
  * Tab round the horse boxes: their odds; Space on "Horse 1 will win": the race's start with the
    horse bet on and the odds; the race while it runs; the result message; Return: the new score;
  * a click on the score box (the only way to it): the cheating message; Return: the score, 10
    less;
  * Help > About and Done, File > Play again, the stake box with the new score, and Exit by
    Ctrl+Q (the betting window has no menu), after which the game ends with status 0.

Orca 43 refuses to start while another orca of the same user runs. As root (CI, dev.sh), the
session runs as a local user made for this run and removed after it; as another user it runs as
that user, and the test is skipped (77) while an orca of that user runs. Also 77 when a tool is
missing. Exit status otherwise: 0 passed, 1 failed.
"""

import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
sys.path.insert(0, SUPPORT)
import player  # noqa: E402
from player import Failure, log  # noqa: E402

SKIPPED = 77
TOOLS = [("orca", "orca"), ("speech-dispatcher", "speech-dispatcher"), ("openbox", "openbox"),
         ("xdotool", "xdotool"), ("Xvfb", "xvfb"), ("dbus-send", "dbus")]
SPEECH_TIMEOUT = 20  # seconds for Orca to say something after a key


def other_orcas(uid):
    """The processes called orca of this user, as Orca itself counts them."""
    result = subprocess.run(["pgrep", "-u", str(uid), "-x", "orca"], capture_output=True,
                            text=True, stdin=subprocess.DEVNULL)
    return result.stdout.split()


# --- as root: a user of this run's own ---

def run_as_own_user(program, keep_log):
    """Copies the program and the scripts into a folder of a new user and runs the game there
    as that user; removes both afterwards. Returns the exit status."""
    for tool in ("useradd", "userdel", "runuser"):
        if not shutil.which(tool):
            log(f"skipped: needs {tool} (Debian package passwd or util-linux) to run Orca as a "
                f"user of its own")
            return SKIPPED
    name = f"canorca{os.getpid() % 100000}"
    folder = tempfile.mkdtemp(prefix="canterly-orca.")
    created = False
    try:
        home = os.path.join(folder, "home")
        result = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", home,
                                 "--shell", "/usr/sbin/nologin", "--user-group", name],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            log(f"FAILED: useradd {name}: {result.stderr.strip()}")
            return 1
        created = True
        user = pwd.getpwnam(name)
        scripts = os.path.join(folder, "scripts")
        os.makedirs(os.path.join(scripts, "support"))
        os.makedirs(os.path.join(scripts, "accessibility"))
        for file in os.listdir(SUPPORT):
            if file.endswith(".py"):
                shutil.copy(os.path.join(SUPPORT, file), os.path.join(scripts, "support"))
        shutil.copy(os.path.abspath(__file__), os.path.join(scripts, "accessibility"))
        shutil.copy(program, os.path.join(folder, "canterly"))
        os.mkdir(home)
        for root, dirs, files in os.walk(folder):
            for entry in [root] + [os.path.join(root, item) for item in dirs + files]:
                os.chown(entry, user.pw_uid, user.pw_gid)
        os.chmod(folder, 0o755)
        speech = os.path.join(home, "speech.log")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "USER": name,
               "LOGNAME": name, "LANG": "C.UTF-8", "TMPDIR": home}
        if os.environ.get("CANTERLY_ORCA_DEBUG"):
            env["CANTERLY_ORCA_DEBUG"] = "1"
        status = subprocess.run(
            ["runuser", "-u", name, "--", "/usr/bin/python3",
             os.path.join(scripts, "accessibility", os.path.basename(__file__)),
             os.path.join(folder, "canterly"), "--in-home", speech],
            env=env, stdin=subprocess.DEVNULL).returncode
        if keep_log and os.path.exists(speech):
            shutil.copy(speech, keep_log)
        if keep_log and os.path.exists(os.path.join(home, "orca.debug")):
            shutil.copy(os.path.join(home, "orca.debug"), keep_log + ".debug")
        return status
    finally:
        if created:
            # The session has ended every process it started, as that user.
            result = subprocess.run(["userdel", name], capture_output=True, text=True,
                                    stdin=subprocess.DEVNULL)
            if result.returncode != 0:
                log(f"warning: userdel {name}: {result.stderr.strip()}")
        shutil.rmtree(folder, ignore_errors=True)


# --- in the session ---

class Speech:
    """What Orca has said so far, one utterance a line, read from the generic module's file."""

    def __init__(self, path):
        self.path = path
        self.heard = 0  # lines already matched by earlier steps

    def lines(self):
        try:
            with open(self.path, errors="replace") as file:
                return [line.rstrip("\n") for line in file]
        except FileNotFoundError:
            return []

    def mark(self):
        """Forgets what was said before the next step."""
        self.heard = len(self.lines())

    def since(self):
        return self.lines()[self.heard:]

    def expect(self, what, pattern, timeout=SPEECH_TIMEOUT):
        """Waits until a line said since the last mark matches; returns the match."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            # One utterance a line: a control's name, role and state come in one, its
            # description in the next.
            found = regex.search(re.sub(r"\s+", " ", " ".join(self.since())))
            if found:
                return found
            if time.monotonic() > deadline:
                raise Failure(f"Orca did not say {what} (/{pattern}/) within {timeout} s; it "
                              f"said:\n  " + "\n  ".join(self.since()))
            time.sleep(0.05)

    def settle(self, quiet=1.0, timeout=10):
        """Waits until Orca has said nothing for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        count, since = len(self.lines()), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = len(self.lines())
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return


def write_settings(home, speech_log):
    """speech-dispatcher with the generic module only, writing what it is asked to say."""
    config = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(os.path.join(config, "modules"), exist_ok=True)
    with open(os.path.join(config, "speechd.conf"), "w") as file:
        file.write('AddModule "generic" "sd_generic" "generic.conf"\n'
                   'DefaultModule generic\n'
                   'LanguageDefaultModule "en" "generic"\n'
                   # The generic module opens a sound device before it runs its command.
                   'AudioOutputMethod "libao"\n'
                   'DefaultLanguage "en"\n'
                   'LogLevel 3\n')
    with open(os.path.join(config, "modules", "generic.conf"), "w") as file:
        # The configuration's parser takes a backslash for itself: \\n is printf's \n.
        file.write(f"GenericExecuteSynth \"printf '%s\\\\n' '$DATA' >> {speech_log}\"\n"
                   'GenericCmdDependency "printf"\n'
                   'AddVoice "en" "MALE1" "default"\n'
                   'GenericStripPunctChars ""\n'
                   'GenericRecodeFallback "?"\n')
    with open(os.path.join(home, ".libao"), "w") as file:
        file.write("default_driver=null\n")  # libao's own silent driver
    return config


def main_in_session(program, speech_log):
    if other_orcas(os.getuid()):
        log(f"skipped: another orca of user {pwd.getpwuid(os.getuid()).pw_name} runs, and Orca "
            f"43 starts only once a user (run the test as root to give it a user of its own)")
        return SKIPPED
    home = os.environ.get("HOME") or tempfile.mkdtemp()
    player.raise_on_signals()
    try:
        with player.Session(x11=True, atspi=True, screen="1600x1200x24") as session:
            for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
                os.environ.pop(name, None)
            os.environ["HOME"] = home
            session.apply()
            config = write_settings(home, speech_log)
            subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            "string:IsEnabled", "variant:boolean:true"], check=True,
                           stdin=subprocess.DEVNULL, timeout=10)
            session.launch("openbox", ["openbox", "--sm-disable"])
            socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speechd.sock")
            session.launch("speech-dispatcher",
                           ["speech-dispatcher", "--run-single", "-t", "0", "-C", config,
                            "-c", "unix_socket", "-S", socket, "-L", home])
            player.poll("speech-dispatcher's socket", lambda: os.path.exists(socket), timeout=15)
            os.environ["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"
            speech = Speech(speech_log)
            orca = session.launch("orca", ["orca", "--debug-file", os.path.join(home, "orca.debug")]
                                  if os.environ.get("CANTERLY_ORCA_DEBUG") else ["orca"])
            speech.expect("that it is running", r"Screen reader on", timeout=30)
            speech.settle()
            speech.mark()
            process = session.launch("canterly", [program],
                                     env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
            try:
                play(speech, player.Game(session, process))
                log("passed")
                return 0
            except Failure as failure:
                log(f"FAILED: {failure}")
                log(session.log_tails())
                return 1
            finally:
                log("--- what Orca said ---\n" + "\n".join(speech.lines()))
                if orca.poll() is not None:
                    log(f"orca ended early with status {orca.returncode}")
    except player.MissingTool as error:
        log(f"skipped: {error}")
        return SKIPPED
    except Failure as failure:
        log(f"FAILED: the session did not start: {failure}")
        return 1
    except player.Stopped as stopped:
        log(f"stopped by signal {stopped.signum}")
        return 1


def play(speech, game):
    press = player.press

    def step(title):
        log(f"- {title}")
        speech.settle()
        speech.mark()

    log("- the betting window")
    speech.expect("the betting window", r"Betting form")
    speech.expect("the first box with the odds of horse 1",
                  r"Horse 1 will win.*check box.*Odds ([2-9]|10)\b")
    speech.settle()
    odds1 = re.search(r"Odds (\d+)", " / ".join(speech.since())).group(1)

    step("Tab to horse 2: its odds")
    press("Tab")
    odds2 = speech.expect("horse 2's box with its odds",
                          r"Horse 2 will win.*check box.*Odds ([2-9]|10)\b").group(1)
    log(f"  odds {odds1} and {odds2}")

    step("Tab to the stake: 10, whole, out of 100")
    press("Tab")
    speech.expect("the stake box", r"Place your Bet")
    speech.expect("the stake, whole", r"(^|\D)10(\D|$)")
    speech.expect("the score it may not exceed", r"Your score: 100")

    step("a stake of 500 is refused")
    press("ctrl+a")
    player.xdotool("type", "--delay", "60", "500")
    speech.settle()
    press("shift+Tab")
    press("shift+Tab")
    speech.expect("horse 1's box again", r"Horse 1 will win")
    speech.mark()
    press("space")
    speech.expect("the refusal", r"You do not have enough money to bet that!")
    press("Return")
    speech.expect("the box back, not ticked", r"Horse 1 will win.*not checked")

    step("the stake back to 10")
    press("Tab")
    press("Tab")
    speech.expect("the stake box with 500, whole", r"(^|\D)500(\D|$)")
    press("ctrl+a")
    player.xdotool("type", "--delay", "60", "10")

    step("Space on horse 1: the race starts")
    press("shift+Tab")
    press("shift+Tab")
    speech.expect("horse 1's box", r"Horse 1 will win")
    speech.settle()
    speech.mark()
    press("space")
    speech.expect("the race window", r"And there off!")
    speech.expect("the race's start with the horse bet on and the odds",
                  rf"Racing\. Your bet: Horse 1, odds {odds1} to {odds2}\b")
    start = len(speech.lines())
    result = speech.expect("the result", r"Horse ([12]) won!  ?You (won|lost) the bet!",
                           timeout=30)
    during = [line for line in speech.lines()[start:] if re.search(r"Horse [12] ahead", line)]
    player.check(during, "Orca said nothing about the race while it ran")
    log(f"  while it ran: {during}")
    won = result.group(1) == "1"
    expected = round(100 + (10 * int(odds2) / int(odds1) if won else -10), 2)
    score = f"{expected:.2f}".rstrip("0").rstrip(".")

    step(f"Return: the new score, {score}")
    press("Return")
    speech.expect("the new score", rf"Your score: {re.escape(score)}(\D|$)")

    step("a click on the score: the cheating message")
    race = game.window(player.RACE_WINDOW)
    player.click(game, game.find(race, "text", "Your score"))
    speech.expect("the cheating message",
                  r"So your tryin to cheat, ay!  ?Well your losin ten points for that")
    penalised = f"{expected - 10:.2f}".rstrip("0").rstrip(".")
    speech.mark()
    press("Return")
    speech.expect("the score, 10 less", rf"Your score: {re.escape(penalised)}(\D|$)")

    step("Help > About, Done")
    press("alt+i")
    speech.expect("the File menu, on Exit", r"Exit")
    press("Right")
    speech.expect("About", r"About")
    press("Return")
    speech.expect("the About window", r"Canterly v1\.0")
    about = player.mapped_window("Canterly v1.0")
    player.xdotool("windowactivate", "--sync", about, check_status=False)
    speech.expect("Done", r"Done")
    press("alt+o")

    step("File > Play again")
    press("alt+i")
    speech.expect("the File menu", r"Exit")
    press("Down")
    speech.expect("Play again", r"Play again")
    press("Return")
    speech.expect("the betting window again", r"Betting form")
    speech.expect("horse 1's box with fresh odds", r"Horse 1 will win.*Odds ([2-9]|10)\b")

    step("Tab to the stake: the new score")
    press("Tab")
    press("Tab")
    speech.expect("the score on the stake box", rf"Your score: {re.escape(penalised)}(\D|$)")

    step("Exit by Ctrl+Q, the betting window's key for it (it has no menu)")
    press("ctrl+q")
    player.expect_exit(game)


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[1] == "--in-home":
        return main_in_session(args[0], args[2])
    keep_log = None
    if len(args) == 3 and args[1] == "--keep-log":
        keep_log = args[2]
    elif len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 64
    program = os.path.abspath(args[0])
    for tool, package in TOOLS:
        if not shutil.which(tool):
            log(f"skipped: needs {tool} (Debian package {package})")
            return SKIPPED
    if not os.access(program, os.X_OK):
        log(f"FAILED: the program '{program}' is not an executable file")
        return 1
    if os.geteuid() == 0:
        return run_as_own_user(program, keep_log)
    folder = tempfile.mkdtemp(prefix="canterly-orca.")
    try:
        os.environ["HOME"] = folder
        speech = os.path.join(folder, "speech.log")
        status = main_in_session(program, speech)
        if keep_log and os.path.exists(speech):
            shutil.copy(speech, keep_log)
        return status
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
