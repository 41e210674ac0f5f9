#!/usr/bin/python3
"""A whole game by keys under Debian's Orca, with what Orca says written to a file and checked.

Usage:
    orca_play.py FIXED_RACES [--keep-log FILE]

FIXED_RACES is the game with its races fixed in advance (tests/support/fixed_races.cpp): this
test plays the RACES below, among them a race shorter than 3 s and one longer than 6 s, and
checks in each that the new score is said once and, under an Orca that gives way to a message
box (ORCA_HEARD_IN_TIME), that the result starts within 1.5 s of the race's end (the result's
message on screen, as the game tells AT-SPI, looked for every 30 ms); it prints those figures
and when the new score was heard whole after Return, for every race.

speech-dispatcher's generic module writes every utterance to a file and then takes as long as
the utterance would take to say at a normal rate (three words a second), writing when it is
done: an utterance that Orca breaks off for the next one is killed before that, or overlaps the
next, and counts as cut off. The player listens until Orca is done before the next key where
the text matters, and the bet, each result and each new score must be heard whole. Orca's
debug log gives its braille lines. All of it runs in a private session of tests/support/player.py: Xvfb, the session bus, the
accessibility bus with its IsEnabled switch on, openbox (without a window manager no window takes
the keyboard back after a window over it closes), a private home and settings. The game runs
with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. It is played by xdotool keys:
  * Tab to the stake box: the stake said whole ("10") and once, with the score it may not
    exceed, both on the braille line; a stake of 500, refused with its message; 10 again;
  * Tab round the horse boxes: their odds, said once and on the braille line; Space on "Horse 1
    will win": the race's start with the horse bet on and the odds, on the braille line too; the
    race while it runs; the result message; Return: the new score;
  * Help > About by Alt+I, Right, Return: its title and its text as it opens; Done;
  * a click on the score box (the only way to it): the cheating message; Return: the score, 10
    less; Ctrl+N at once: the betting window's name and focused box, the stake box with the new
    score;
  * a second race, which opens with no report of the first; Play again, and a third race with
    the File menu opened and closed during it (Alt+I, still open a second later, Escape): the
    new score said after Return; a fourth race with Down pressed half a second into its result,
    which breaks it off: the result heard whole after the key all the same; a fifth;
  * Exit by Ctrl+Q, after which the game ends with status 0; no "unselected" was said on the way.
The time from each bet to the end of its new score is printed, and so is the braille line of
each step.

Orca 43 refuses to start while another orca of the same user runs. As root (CI, dev.sh), the
session runs as a local user made for this run and removed after it; as another user it runs as
that user, and the test is skipped (77) while an orca of that user runs. Also 77 when a tool is
missing. Exit status otherwise: 0 passed, 1 failed.
"""

import math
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
# Each race as odds1:odds2:speed1:speed2, in the order played; the bet is always 10 on horse 1.
# The race ends at the tick after the faster horse's ceil(176 / speed) moving ticks.
RACES = [
    (10, 9, 10, 3),  # 1.9 s, won: the start still being said as it ends
    (2, 3, 2, 1),  # 8.9 s, won: the leader reported
    (4, 3, 1, 3),  # 6.0 s, lost: long enough to open the File menu in it
    (8, 7, 7, 2),  # 2.7 s, won
    (5, 6, 5, 4),  # 3.7 s, won
]
RESULT_WITHIN = 1.5  # seconds from the race's end to the start of its result
# The Orca versions that break off what they say of a window for the message box over it, which
# the game tells them as the box opens: under them the result's time is checked. Orca 48 breaks
# off for no window's deactivation and presents a window that it did not reach by a focus event
# after what it is saying: under it a short race's result comes after the race window's opening
# words, its figures printed only.
# The new score's time is printed only, under either: with the focus on a horse Orca 43 says it
# first (1.4 to 1.7 s after Return) when the game announces it before the race window has the
# keyboard back, which it cannot always do (when Qt has given the window the keyboard back
# before the message's loop ends: 4.1 s under load), and Orca 48 takes window and focus events
# before a notification shown earlier.
ORCA_HEARD_IN_TIME = {43}
KEY_INTO_RESULT = 0.5  # seconds: a key pressed as the result is being said
START_SAID_WITHIN = 5.5  # seconds in which the race window and the race's start are said


def race_seconds(index):
    """How long the race of RACES[index] runs, at a tick every 100 ms."""
    return (math.ceil(176 / max(RACES[index][2:])) + 1) / 10


def other_orcas(uid):
    """The processes called orca of this user, as Orca itself counts them."""
    result = subprocess.run(["pgrep", "-u", str(uid), "-x", "orca"], capture_output=True,
                            text=True, stdin=subprocess.DEVNULL)
    return result.stdout.split()


# --- as root: a user of this run's own ---

def run_as_own_user(program, keep_log, script=None, arguments=()):
    """Copies the program and the scripts into a folder of a new user and runs the game there
    as that user; removes both afterwards. Returns the exit status. `script` (this one unless
    given) runs in the session, copied beside this one with the modules beside it, as `script CANTERLY --in-home LOG
    ARGUMENTS...`."""
    script = os.path.abspath(script or __file__)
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
        # The script with the modules beside it.
        folder_of_script = os.path.dirname(script)
        for file in {os.path.abspath(__file__)} | {
                os.path.join(folder_of_script, name) for name in os.listdir(folder_of_script)
                if name.endswith(".py")}:
            shutil.copy(file, os.path.join(scripts, "accessibility"))
        shutil.copy(program, os.path.join(folder, "canterly"))
        os.mkdir(home)
        for root, dirs, files in os.walk(folder):
            for entry in [root] + [os.path.join(root, item) for item in dirs + files]:
                os.chown(entry, user.pw_uid, user.pw_gid)
        os.chmod(folder, 0o755)
        speech = os.path.join(home, "speech.log")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "USER": name,
               "LOGNAME": name, "LANG": "C.UTF-8", "TMPDIR": home}
        status = subprocess.run(
            ["runuser", "-u", name, "--", "/usr/bin/python3",
             os.path.join(scripts, "accessibility", os.path.basename(script)),
             os.path.join(folder, "canterly"), "--in-home", speech, *arguments],
            env=env, stdin=subprocess.DEVNULL).returncode
        if keep_log and os.path.exists(speech):
            shutil.copy(speech, keep_log)
            shutil.copy(speech + ".timing", keep_log + ".timing")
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

WORDS_PER_SECOND = 3.0  # a normal speech rate, 180 words a minute


class Utterance:
    def __init__(self, key, start, text):
        self.key, self.start, self.text = key, start, text
        self.end = None  # when it was said to the end
        self.cut = False  # broken off by the next one

    def whole(self):
        return self.end is not None and not self.cut


class Speech:
    """What Orca has said so far, one utterance a line, read from the generic module's file,
    and when each utterance started and ended, from the timing file beside it."""

    def __init__(self, path):
        self.path = path
        self.timing = path + ".timing"
        self.heard = 0  # utterances already matched by earlier steps
        self.spanned = []

    def lines(self):
        return [utterance.text for utterance in self.utterances()]

    def utterances(self):
        try:
            with open(self.timing, errors="replace") as file:
                entries = [line.rstrip("\n").split(" ", 3) for line in file]
        except FileNotFoundError:
            return []
        said, by_key = [], {}
        for entry in entries:
            if entry[0] == "S" and len(entry) >= 3:
                utterance = Utterance(entry[1], float(entry[2]),
                                      entry[3] if len(entry) > 3 else "")
                if said and said[-1].end is None:
                    said[-1].cut = True  # the module was stopped for this one
                said.append(utterance)
                by_key[utterance.key] = utterance
            elif entry[0] == "E" and len(entry) >= 3 and entry[1] in by_key:
                by_key[entry[1]].end = float(entry[2])
        for before, after in zip(said, said[1:]):
            if before.end is not None and after.start < before.end - 0.05:
                before.cut = True  # talked over
        return said

    def mark(self):
        """Forgets what was said before the next step."""
        self.heard = len(self.utterances())

    def since(self):
        return [utterance.text for utterance in self.utterances()[self.heard:]]

    def transcript(self, utterances=None):
        lines = []
        for utterance in self.utterances() if utterances is None else utterances:
            if utterance.end is None and not utterance.cut:
                note = "  [still being said]"
            elif utterance.cut:
                note = "  [cut off]"
            else:
                note = f"  [{utterance.end - utterance.start:.1f} s]"
            lines.append(f"{utterance.text}{note}")
        return lines

    def _search(self, regex, utterances):
        """The match in the utterances' texts joined, and the utterances it spans."""
        texts, spans, offset = [], [], 0
        for utterance in utterances:
            text = re.sub(r"\s+", " ", utterance.text).strip()
            texts.append(text)
            spans.append((offset, offset + len(text)))
            offset += len(text) + 1
        found = regex.search(" ".join(texts))
        if not found:
            return None, []
        spanned = [utterance for utterance, (begin, end) in zip(utterances, spans)
                   if begin < max(found.end(), found.start() + 1) and end > found.start()]
        return found, spanned

    def expect(self, what, pattern, timeout=SPEECH_TIMEOUT, whole=False):
        """Waits until something said since the last mark matches; returns the match. With
        whole, the utterances that hold the match must be heard to their end."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            # One utterance a line: a control's name, role and state come in one, its
            # description in the next. A match cut off may be said again, whole, after it.
            said = self.utterances()[self.heard:]
            found, spanned = self._search(regex, said)
            while (found and whole and any(utterance.cut for utterance in spanned)
                   and spanned[-1] is not said[-1]):
                said = said[said.index(spanned[-1]) + 1:]
                later, later_spanned = self._search(regex, said)
                if not later:
                    break
                found, spanned = later, later_spanned
            self.spanned = spanned  # the utterances of the last match
            if found and not whole:
                return found
            if found and all(utterance.whole() for utterance in spanned):
                return found
            if found and any(utterance.cut for utterance in spanned) and \
                    time.monotonic() > deadline:
                raise Failure(f"Orca did not finish saying {what} (/{pattern}/): it was cut "
                              f"off; it said:\n  " + "\n  ".join(self.transcript(
                                  self.utterances()[self.heard:])))
            if time.monotonic() > deadline:
                raise Failure(f"Orca did not say {what} (/{pattern}/) within {timeout} s; it "
                              f"said:\n  " + "\n  ".join(self.transcript(
                                  self.utterances()[self.heard:])))
            time.sleep(0.05)

    def settle(self, quiet=1.0, timeout=30):
        """Listens until Orca is done: nothing being said and nothing new for `quiet` seconds.
        Returns the time (time.time()) when the last utterance ended."""
        deadline = time.monotonic() + timeout
        count, since = len(self.utterances()), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            said = self.utterances()
            speaking = bool(said) and said[-1].end is None and not said[-1].cut
            if len(said) != count or speaking:
                count, since = len(said), time.monotonic()
            elif time.monotonic() - since >= quiet:
                break
        said = self.utterances()
        ends = [utterance.end for utterance in said if utterance.end is not None]
        return max(ends) if ends else time.time()

    def count(self, pattern):
        """How many utterances since the last mark match."""
        regex = re.compile(pattern)
        return sum(1 for text in self.since() if regex.search(text))


class Braille:
    """Orca's braille lines, read from its debug log."""

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def lines(self):
        try:
            with open(self.path, errors="replace") as file:
                return re.findall(r"BRAILLE LINE:\s+'(.*)'", file.read())
        except FileNotFoundError:
            return []

    def mark(self):
        self.seen = len(self.lines())

    def since(self):
        return self.lines()[self.seen:]

    def expect(self, what, pattern, timeout=SPEECH_TIMEOUT):
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            found = [line for line in self.since() if regex.search(line)]
            if found:
                return found[-1]
            if time.monotonic() > deadline:
                raise Failure(f"no braille line with {what} (/{pattern}/) within {timeout} s; "
                              f"the lines were:\n  " + "\n  ".join(self.since()))
            time.sleep(0.05)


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
    speak = os.path.join(home, "speak.sh")
    with open(speak, "w") as file:
        # $$ names the utterance; the module kills the shell when Orca stops it, and then no
        # end is written.
        file.write("#!/bin/sh\n"
                   "text=$(printf '%s' \"$1\" | tr '\\n' ' ')\n"
                   f"printf '%s\\n' \"$text\" >> {speech_log}\n"
                   f"printf 'S %s %s %s\\n' \"$$\" \"$(date +%s.%N)\" \"$text\" >> {speech_log}.timing\n"
                   "words=$(printf '%s' \"$text\" | wc -w)\n"
                   f"sleep \"$(awk -v w=\"$words\" 'BEGIN {{ printf \"%.2f\", w / {WORDS_PER_SECOND} }}')\"\n"
                   f"printf 'E %s %s\\n' \"$$\" \"$(date +%s.%N)\" >> {speech_log}.timing\n")
    os.chmod(speak, 0o755)
    with open(os.path.join(config, "modules", "generic.conf"), "w") as file:
        file.write(f"GenericExecuteSynth \"{speak} '$DATA'\"\n"
                   'GenericCmdDependency "printf"\n'
                   'AddVoice "en" "MALE1" "default"\n'
                   'GenericStripPunctChars ""\n'
                   'GenericRecodeFallback "?"\n')
    with open(os.path.join(home, ".libao"), "w") as file:
        file.write("default_driver=null\n")  # libao's own silent driver
    # Orca's debug log, where the braille lines are read from, is written a line at a time:
    # buffered, a line can wait there until Orca has more to log.
    orca_data = os.path.join(home, ".local", "share", "orca")
    os.makedirs(orca_data, exist_ok=True)
    with open(os.path.join(orca_data, "orca-customizations.py"), "w") as file:
        file.write("from orca import debug\n"
                   "if debug.debugFile is not None:\n"
                   "    debug.debugFile.reconfigure(line_buffering=True)\n")
    return config


def main_in_session(program, speech_log, play_game=None):
    """Plays the game under Orca: `play_game(speech, braille, game)`, this test's play unless
    given."""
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
            # The debug log holds the braille lines.
            braille = Braille(os.path.join(home, "orca.debug"))
            orca = session.launch("orca", ["orca", "--debug-file", braille.path])
            speech.expect("that it is running", r"Screen reader on", timeout=30)
            speech.settle()
            speech.mark()
            races = ",".join(":".join(str(value) for value in race) for race in RACES)
            process = session.launch("canterly", [program, races],
                                     env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
            try:
                return player.verdict(session, lambda: (play_game or play)(
                    speech, braille, player.Game(session, process)))
            finally:
                log("--- what Orca said ---\n" + "\n".join(speech.transcript()))
                bad = braille_errors(braille.path)
                if bad:
                    log(f"Orca logged {bad} 'bad content sent to speak()' errors")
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


def braille_errors(path):
    try:
        with open(path, errors="replace") as file:
            return file.read().count("bad content sent to speak()")
    except FileNotFoundError:
        return 0


def number(text):
    """A pattern for the number written as text, not part of a longer one."""
    return rf"(?<![0-9.]){re.escape(text)}(?![0-9]|\.[0-9])"


def score_text(value):
    return f"{value:.2f}".rstrip("0").rstrip(".")


def orca_version():
    """Orca's major version, from `orca --version` ("Orca screen reader version 43.1")."""
    result = subprocess.run(["orca", "--version"], capture_output=True, text=True,
                            stdin=subprocess.DEVNULL, timeout=30)
    found = re.search(r"(\d+)\.\d+", result.stdout)
    return int(found.group(1)) if found else 0


def play(speech, braille, game):
    press = player.press
    orca_major = orca_version()
    log(f"- Orca {orca_major}")
    cycles = []
    figures = []  # of each race, as heard
    durations = []  # of each race, from the bet to its result on screen

    def step(title):
        log(f"- {title}")
        speech.settle()
        speech.mark()
        braille.mark()

    def from_menu(key, item):
        """Alt+I opens the File menu on Exit; the key goes to the item, Return chooses it."""
        press("alt+i")
        speech.expect("the File menu, on Exit", r"Exit")
        press(key)
        speech.expect(item, re.escape(item))
        press("Return")

    def show_braille(what):
        log(f"  braille, {what}: " + " | ".join(braille.since()[-3:]))

    def betting_window(score):
        """The betting window as it opens, the focus on horse 1: both odds, the score."""
        def odds_heard(horse, what):
            """The horse's box said with its odds, and shown with them on braille: the last
            odds said, for odds drawn after the box took the focus are said with it again."""
            pattern = rf"Horse {horse} will win, odds ([2-9]|10)\b.*check box"
            speech.expect(what, pattern, whole=True)
            speech.settle()
            odds = [found.group(1) for found in map(re.compile(pattern).search, speech.since())
                    if found][-1]
            show_braille(f"horse {horse}")
            braille.expect(f"horse {horse}'s odds",
                           rf"Horse {horse} will win, odds {odds} check box")
            return odds

        speech.expect("the betting window's name", r"Betting form", whole=True)
        odds1 = odds_heard(1, "the first box with the odds of horse 1")
        step("Tab to horse 2: its odds")
        press("Tab")
        odds2 = odds_heard(2, "horse 2's box with its odds")
        player.check(speech.count(r"(?i)odds") == 1, "horse 2's odds were said more than once")
        log(f"  odds {odds1} and {odds2}")
        step(f"Tab to the stake: 10, whole, out of {score}")
        press("Tab")
        speech.expect("the stake box", r"Place your Bet")
        speech.expect("the stake, whole", r"(^|\D)10(\D|$)", whole=True)
        speech.expect("the score it may not exceed", rf"Your score: {number(score)}", whole=True)
        speech.settle()
        show_braille("the stake box")
        braille.expect("the score with the stake",
                       rf"Your score: {number(score)}\. Place your Bet: 10 ")
        said = speech.count(number('10'))
        log(f"  the stake said {said} times")
        player.check(said == 1, f"the stake was said {said} times")
        return odds1, odds2

    def race(score, odds1, odds2, menu_during=False, short=False, tab_during=False,
             key_in_result=None):
        """Space on horse 1 (the focus is on it) with a stake of 10: the start (whole unless the
        race is short), the result and the new score heard whole. With tab_during, Tab takes the
        focus from the score box to a horse once the start is heard. With key_in_result, that
        key is pressed as the result is being said, which breaks it off: it is heard whole
        after the key all the same. Returns the new score."""
        step("Space on horse 1: the race starts")
        bet_at = time.time()
        press("space")
        speech.expect("the race window", r"And there off!")
        if menu_during:
            before_menu = speech.since()
            log("  the File menu opened by Alt+I and closed by Escape during the race")
            # While Orca is busy with the race, it answers for the Alt of Alt+I after the menu
            # opened: the menu must stay open all the same (MnemonicChordKeys).
            race_window = game.window(player.RACE_WINDOW)
            player.poll("the race window to take the keyboard",
                        lambda: game.has(race_window, "active"), timeout=10)

            def menu_or_result():
                if game.window("Canterly", "alert"):
                    return "result"
                window = game.window(player.RACE_WINDOW)
                popups = [acc for acc in game.walk(window) if game.role(acc) == "popup menu"
                          and game.has(acc, "showing")] if window else []
                return "menu" if popups else None

            press("alt+i")
            seen = player.poll("the File menu open (or the result of a short race)",
                               menu_or_result, timeout=10)
            if seen == "menu":
                time.sleep(1.0)  # the late Alt closes it within the second, if at all
                player.check(menu_or_result() is not None,
                             "the File menu that Alt+I opened closed again by itself")
                if game.window("Canterly", "alert") is None:
                    press("Escape")  # else the result has closed it
                player.poll("the File menu to close", lambda: menu_or_result() != "menu",
                            timeout=10)
                menu_opened.append(True)
            else:
                log("  the race ended before the menu opened: another race tries it")
        else:
            # Whole unless the race ends first: its result breaks off what is still being said.
            speech.expect("the race's start with the horse bet on and the odds",
                          rf"Racing\. Your bet: 10 on Horse 1, odds {odds1} to {odds2}\b",
                          whole=not short)
            show_braille("the race's start")
            braille.expect("the bet and the odds at the start",
                           rf"Racing\. Your bet: 10 on Horse 1, odds {odds1} to {odds2}\b")
        if tab_during:  # at once: the race is half run
            said_before_tab = speech.since()
            speech.mark()
            press("Tab")
            speech.expect("a horse's picture, with the focus", r"Horse [12]\b")
            before_tab = said_before_tab
        before_result = (before_menu if menu_during else
                         before_tab + speech.since() if tab_during else speech.since())
        stale = [text for text in before_result
                 if re.search(r"ahead|Your score: ", text) and "Your bet" not in text]
        # The race ends when its result's message comes on screen, at the tick after the
        # finish; it is looked for every 30 ms.
        result_pattern = r"Horse ([12]) won!  ?You (won|lost) the bet!"
        ended_at = game.window("Canterly", "alert") and time.time()
        while not ended_at:
            if time.time() - bet_at > 30:
                raise Failure("the race's result did not come on screen within 30 s")
            time.sleep(0.03)
            ended_at = game.window("Canterly", "alert") and time.time()
        if key_in_result:
            speech.expect("the result begun", result_pattern, timeout=30)
            result_after_end = speech.spanned[0].start - ended_at
            time.sleep(KEY_INTO_RESULT)
            log(f"  {key_in_result} pressed {KEY_INTO_RESULT} s into the result")
            speech.mark()
            key_at = time.time()
            press(key_in_result)
            result = speech.expect("the result after the key", result_pattern, whole=True)
            again = f"; after {key_in_result}, heard whole from " \
                f"{speech.spanned[0].start - key_at:.2f} s on"
        else:
            result = speech.expect("the result", result_pattern, timeout=30, whole=True)
            result_after_end = speech.spanned[0].start - ended_at
            again = ""
        during = [text for text in speech.since() if re.search(r"Horse [12] ahead", text)]
        log(f"  while it ran: {during}")
        show_braille("the result")
        braille.expect("the result on the alert's line", r"Horse [12] won!")
        won = result.group(1) == "1"
        new = round(float(score) + (10 * int(odds2) / int(odds1) if won else -10), 2)
        heard_result = speech.settle()
        log(f"  listened from the bet to the result's end: {heard_result - bet_at:.1f} s")
        results_said = speech.count(result_pattern)
        step(f"Return: the new score, {score_text(new)}")
        returned_at = time.time()
        press("Return")
        speech.expect("the new score", rf"Your score.*{number(score_text(new))}", whole=True)
        score_after_return = speech.spanned[-1].end - returned_at
        done = speech.settle()
        times = speech.count(number(score_text(new)))
        log(f"  the new score said {times} times; the cycle from the bet to the end of the "
            f"new score: {done - bet_at:.1f} s")
        cycles.append(done - bet_at)
        # With the menu, the end is looked for only once the menu is closed.
        where = " (File menu)" if menu_during else " (focus on a horse)" if tab_during else ""
        figures.append(f"race of {ended_at - bet_at:.1f} s{where}"
                       f": the result started "
                       f"{result_after_end:.2f} s after its end{again} and was said "
                       f"{results_said} times; the new score was heard whole {score_after_return:.2f} s after "
                       f"Return and said {times} times")
        log("  " + figures[-1])
        durations.append(ended_at - bet_at)
        player.check(not stale, f"the race opened with a report of the last one: {stale}")
        player.check(orca_major not in ORCA_HEARD_IN_TIME
                     or result_after_end <= RESULT_WITHIN,
                     f"the result started {result_after_end:.2f} s after the race's end, more "
                     f"than {RESULT_WITHIN} s")
        # Orca 43 now and then says the box's text a second time with its OK button, generating
        # the box as a new ancestor though it has found it the common one (in about one race in
        # ten): printed, not checked.
        # An announced score is said once. The score box with the focus says its new text as
        # it changes, and Orca may say that after the box, which it presents with the window.
        announced = speech.count(rf"notification Your score: {number(score_text(new))}")
        player.check(times == 1 or (times == 2 and not announced),
                     f"the new score was said {times} times")
        return score_text(new)

    log("- the betting window")
    odds1, odds2 = betting_window("100")

    step("a stake of 500 is refused")
    press("ctrl+a")
    player.xdotool("type", "--delay", "60", "500")
    speech.settle()
    press("shift+Tab")
    press("shift+Tab")
    speech.expect("horse 1's box again", r"Horse 1 will win")
    speech.settle()
    speech.mark()
    press("space")
    speech.expect("the refusal", r"You do not have enough money to bet that!", whole=True)
    speech.settle()
    press("Return")
    speech.expect("the box back, not ticked", r"Horse 1 will win.*not checked")

    step("the stake back to 10")
    press("Tab")
    press("Tab")
    speech.expect("the stake box with 500, whole", r"(^|\D)500(\D|$)")
    press("ctrl+a")
    player.xdotool("type", "--delay", "60", "10")
    press("shift+Tab")
    press("shift+Tab")
    speech.expect("horse 1's box", r"Horse 1 will win")
    score = race("100", odds1, odds2, short=race_seconds(0) < START_SAID_WITHIN)

    step("Help > About by Alt+I, Right, Return: its title, its text and Done")
    from_menu("Right", "About")
    # Opened by a key, it is announced as it comes up, the test's window manager and the
    # player doing nothing more.
    speech.expect("the About window's title", r"Canterly v1\.0", whole=True)
    speech.expect("Done", r"Done")
    speech.expect("the About window's text", r"This program was made by Orvandel.*"
                  r"orvandel@example\.com", whole=True)
    press("alt+o")

    step("a click on the score: the cheating message")
    race_window = game.window(player.RACE_WINDOW)
    player.click(game, game.find(race_window, "text", "Your score"))
    speech.expect("the cheating message",
                  r"So your tryin to cheat, ay!  ?Well your losin ten points for that",
                  whole=True)
    show_braille("the cheating message")
    braille.expect("the cheating message on the alert's line", r"So your tryin to cheat")
    score = score_text(float(score) - 10)
    speech.settle()
    speech.mark()
    press("Return")
    speech.expect("the score, 10 less", rf"Your score.*{number(score)}")

    # Play again by its key at once, while the score is said: the betting window is announced
    # by its name and its focused box all the same.
    press("ctrl+n")

    menu_opened = []  # one entry for each race whose File menu opened and closed while it ran
    # The other races, after Play again each (the first by Ctrl+N, above): the second with the
    # File menu opened in it.
    # The fourth with Down pressed as its result is said.
    for index, (menu_during, tab_during, key_in_result) in enumerate(
            ((False, True, None), (True, False, None), (False, False, "Down"),
             (False, False, None)), start=1):
        if index > 1:
            step("File > Play again")
            from_menu("Down", "Play again")
        odds1, odds2 = betting_window(score)
        press("shift+Tab")
        press("shift+Tab")
        speech.expect("horse 1's box", r"Horse 1 will win")
        score = race(score, odds1, odds2, menu_during=menu_during, tab_during=tab_during,
                     key_in_result=key_in_result, short=race_seconds(index) < START_SAID_WITHIN)

    player.check(bool(menu_opened), "no race lasted long enough to open the File menu in it")
    player.check(min(durations) < 3 and max(durations) > 6,
                 f"the races lasted {', '.join(f'{d:.1f}' for d in durations)} s: none shorter "
                 f"than 3 s or none longer than 6 s")
    log("  listening time of each bet-race-result cycle: " +
        ", ".join(f"{cycle:.1f} s" for cycle in cycles))
    log("  each race, from the bet to the result's message on screen:\n    " +
        "\n    ".join(figures))

    step("Exit by Ctrl+Q, the race window's key for it as every window's")
    press("ctrl+q")
    player.expect_exit(game)
    # A text box tells no selection it loses with the focus.
    unselected = [text for text in speech.lines() if re.search(r"(?i)\bunselected\b", text)]
    player.check(not unselected, f"Orca said {unselected}")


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
            shutil.copy(speech + ".timing", keep_log + ".timing")
        if keep_log and os.path.exists(os.path.join(folder, "orca.debug")):
            shutil.copy(os.path.join(folder, "orca.debug"), keep_log + ".debug")
        return status
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
