#!/usr/bin/python3
"""player.py's waits and sessions. The waits against a made-up accessibility tree: a probe
that finds "not yet" is asked again until its deadline, a real failure fails at once, and a
window whose labels are laid out a moment after it shows is waited for. The session (player.py
session, a session bus alone) from a caller whose home and environment ask for a dark,
high-contrast, scaled desktop: inside, a home of the session's own with GNOME's defaults, and
the caller's home unchanged afterwards.

Exit status: 0 passed, 1 failed (unittest's); the session's cases are skipped without
dbus-daemon and gsettings.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import player  # noqa: E402


class Accessible:
    """One object of the made-up tree: a role, a name, a place, and whether it is laid out."""

    def __init__(self, role, name, place, children=(), laid_out=lambda: True):
        self.role, self.name, self.place = role, name, place
        self.children, self.laid_out = list(children), laid_out

    @property
    def childCount(self):
        return len(self.children)

    def getChildAtIndex(self, index):
        return self.children[index]

    def getRoleName(self):
        return self.role


class Tree(player.Game):
    """A player.Game over made-up objects; its labels show once it has been read `delay` times,
    as the program's do after the window's first layout."""

    def __init__(self, delay, out_of="Out of 100"):
        self.reads = 0

        def laid_out():
            return self.reads > delay

        labels = [Accessible("label", out_of, (70, 10, 60, 20), laid_out=laid_out),
                  Accessible("label", "3", (120, 50, 20, 20), laid_out=laid_out),
                  Accessible("label", "7", (120, 80, 20, 20), laid_out=laid_out),
                  Accessible("label", "Odds", (10, 110, 80, 20), laid_out=laid_out)]
        self.form = Accessible("frame", player.BETTING_FORM, (0, 0, 300, 200), [
            Accessible("text", "Place your Bet:", (10, 10, 50, 20)),
            Accessible("check box", "Horse 1 will win", (10, 50, 100, 20)),
            Accessible("check box", "Horse 2 will win", (10, 80, 100, 20))] + labels)

    def window(self, caption, role=None):
        return self.form if caption == self.form.name else None

    def label_right_of_now(self, window, anchor):
        self.reads += 1
        return super().label_right_of_now(window, anchor)

    def label_below_now(self, window, anchor):
        self.reads += 1
        return super().label_below_now(window, anchor)

    def states(self, acc):
        return {"showing"} if acc.laid_out() else set()

    def extents(self, acc):
        return acc.place



class MovingTree(Tree):
    """A Tree whose window a window manager moves down by a row, with all in it, right after the
    `at`-th read of a check box's place."""

    def __init__(self, at):
        super().__init__(delay=0)
        self.moved, self.at, self.reads_of_boxes = 0, at, 0

    def extents(self, acc):
        x, y, w, h = acc.place
        place = (x, y + self.moved, w, h)
        if acc.role == "check box":
            self.reads_of_boxes += 1
            if self.reads_of_boxes == self.at:
                self.moved += 30
        return place


class Waits(unittest.TestCase):
    def test_a_probe_that_says_not_yet_is_asked_until_it_has_an_answer(self):
        for not_yet in (None, False, "", []):
            with self.subTest(not_yet=not_yet):
                answers = iter([not_yet, not_yet, "there"])
                self.assertEqual(player.poll("it", lambda: next(answers), timeout=5,
                                             interval=0.001), "there")

    def test_a_real_failure_fails_at_once(self):
        def probe():
            player.check(False, "the program ended with status 1")

        start = time.monotonic()
        with self.assertRaisesRegex(player.Failure, "^the program ended with status 1$"):
            player.poll("it", probe, timeout=30)
        self.assertLess(time.monotonic() - start, 5)

    def test_at_the_deadline_the_failure_says_what_was_there(self):
        with self.assertRaisesRegex(player.Failure,
                                    r"timed out after 0.1 s waiting for it; it was 'Out of 90'"):
            player.poll("it", lambda: None, timeout=0.1, interval=0.01,
                        seen=lambda: "'Out of 90'")

    def test_the_betting_window_is_ready_once_its_labels_are_laid_out(self):
        for delay in (0, 3, 20):
            with self.subTest(delay=delay):
                tree = Tree(delay)
                form, stake, boxes, odds = player.betting_form_ready(tree, "100", keyboard=False)
                self.assertEqual((stake.name, odds), ("Place your Bet:", (3, 7)))
                self.assertEqual([box.name for box in boxes],
                                 ["Horse 1 will win", "Horse 2 will win"])

    def test_the_odds_are_read_beside_their_boxes_while_the_window_moves(self):
        # Moved as horse 1's box or as horse 2's is read: horse 2's box then stands level with
        # horse 1's odds as they are read.
        for at in (1, 2):
            with self.subTest(moved_at_read=at):
                tree = MovingTree(at)
                self.assertEqual(player.odds_of(tree, tree.form), (3, 7))

    def test_a_label_is_waited_for_where_it_will_stand(self):
        tree = Tree(delay=5)
        stake = tree.find(tree.form, "text", "Place your Bet:")
        self.assertIsNone(tree.label_right_of_now(tree.form, stake))
        self.assertEqual(tree.label_right_of(tree.form, stake).name, "Out of 100")
        horse2 = tree.find(tree.form, "check box", "Horse 2 will win")
        self.assertEqual(tree.label_below(tree.form, horse2).name, "Odds")

    def test_a_label_that_reads_something_else_for_a_moment_is_read_again(self):
        tree = Tree(delay=0)
        odds = tree.find(tree.form, "label", "Odds")
        moving = Accessible("label", "", (10, 140, 80, 20))
        tree.form.children.append(moving)
        names = iter(["", "", "3:7"])

        def read_again(window, anchor):
            moving.name = next(names, "3:7")
            return player.Game.label_below_now(tree, window, anchor)

        tree.label_below_now = read_again
        self.assertIs(player.label_reads(tree, tree.form, "Odds", "below", "3:7"), moving)
        self.assertEqual(odds.name, "Odds")

    def test_a_score_that_never_shows_fails_with_the_one_shown(self):
        tree = Tree(delay=0, out_of="Out of 90")
        with mock.patch.object(player, "LABEL_TIMEOUT", 0.2), self.assertRaisesRegex(
                player.Failure, r"'Out of 100'.*; it was 'Out of 90'$"):
            player.betting_form_ready(tree, "100", keyboard=False)


class Payouts(unittest.TestCase):
    # Scores as the game itself gives them, half cents among them.
    CASES = [  # score, won, stake, odds of the horse bet on, of the other, new score
        ("100.71", True, "1", 8, 5, 101.34),  # 101.335: the text's half cent rounds up
        ("100", True, "1", 8, 5, 100.62),  # an exact half cent goes to the even cent
        ("100.01", True, "0.5", 4, 5, 100.64),
        ("50.5", True, "3", 7, 2, 51.36),
        ("100", True, "10", 4, 5, 112.5),
        ("99.99", True, "0.01", 3, 9, 100.02),
        ("100", False, "10", 5, 4, 90),
        ("0.1", False, "0.2", 2, 2, -0.1),
    ]

    def test_the_score_is_worked_out_as_the_game_does(self):
        for score, won, stake, mine, other, new in self.CASES:
            with self.subTest(score=score, won=won, stake=stake, odds=(mine, other)):
                self.assertEqual(player.expected_score(score, won, stake, mine, other), new)


# Run inside the session: what a program started there finds.
INSIDE = """
import json, os, subprocess
def gsettings(schema, key):
    return subprocess.run(["gsettings", "get", schema, key], capture_output=True, text=True,
                          timeout=30).stdout.strip()
runtime = os.environ["XDG_RUNTIME_DIR"]
print(json.dumps({
    "env": {k: os.environ.get(k) for k in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
            "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "QT_SCALE_FACTOR",
            "GTK_THEME", "XDG_CURRENT_DESKTOP")},
    "runtime_mode": oct(os.stat(runtime).st_mode & 0o777),
    "color-scheme": gsettings("org.gnome.desktop.interface", "color-scheme"),
    "text-scaling-factor": gsettings("org.gnome.desktop.interface", "text-scaling-factor"),
    "high-contrast": gsettings("org.gnome.desktop.a11y.interface", "high-contrast"),
}))
open(os.path.join(os.environ["HOME"], "written-inside"), "w").close()
"""


@unittest.skipUnless(shutil.which("dbus-daemon") and shutil.which("gsettings"),
                     "needs dbus-daemon (dbus) and gsettings (libglib2.0-bin)")
class PrivateSession(unittest.TestCase):
    def setUp(self):
        self.caller = tempfile.mkdtemp(prefix="canterly-caller-home.")
        self.addCleanup(shutil.rmtree, self.caller, ignore_errors=True)
        settings = os.path.join(self.caller, ".config", "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as file:
            file.write("[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n"
                       "text-scaling-factor=1.5\n\n"
                       "[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n")
        self.before = sorted((root, tuple(sorted(files)), os.stat(root).st_mtime_ns)
                             for root, _, files in os.walk(self.caller))

    def inside(self):
        env = dict(os.environ, HOME=self.caller,
                   XDG_CONFIG_HOME=os.path.join(self.caller, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.caller, ".cache"),
                   GSETTINGS_BACKEND="keyfile", QT_SCALE_FACTOR="2", GTK_THEME="HighContrast",
                   XDG_CURRENT_DESKTOP="GNOME")
        result = subprocess.run([sys.executable, player.__file__, "session", "--",
                                 sys.executable, "-c", INSIDE], env=env, capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return json.loads(result.stdout.strip().splitlines()[-1])

    def test_the_caller_s_desktop_settings_do_not_reach_the_session(self):
        found = self.inside()
        self.assertEqual((found["color-scheme"], found["high-contrast"],
                          found["text-scaling-factor"]), ("'default'", "false", "1.0"))
        for name in ("QT_SCALE_FACTOR", "GTK_THEME", "XDG_CURRENT_DESKTOP"):
            self.assertIsNone(found["env"][name], name)

    def test_the_session_has_a_home_of_its_own(self):
        found = self.inside()
        home = found["env"]["HOME"]
        self.assertNotEqual(home, self.caller)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            self.assertTrue(found["env"][name].startswith(home + os.sep), name)
        session = os.path.dirname(home)
        self.assertTrue(found["env"]["XDG_RUNTIME_DIR"].startswith(session + os.sep))
        self.assertEqual(found["runtime_mode"], "0o700")
        self.assertFalse(os.path.exists(session), "the session's folder outlived it")
        after = sorted((root, tuple(sorted(files)), os.stat(root).st_mtime_ns)
                       for root, _, files in os.walk(self.caller))
        self.assertEqual(after, self.before, "the caller's home changed")


DOCUMENT_PORTAL = "/usr/libexec/xdg-document-portal"
# Run inside the session: asks for the document portal's folder, which has D-Bus start the portal
# and the portal mount its file system there, as a program's first question to the portals does.
ASKS_FOR_THE_DOCUMENT_PORTAL = """
import json, os, subprocess
reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=20000",
                        "--dest=org.freedesktop.portal.Documents",
                        "/org/freedesktop/portal/documents",
                        "org.freedesktop.portal.Documents.GetMountPoint"],
                       capture_output=True, text=True, timeout=60)
mounts = [line.split()[1] for line in open("/proc/self/mounts")]
runtime = os.environ["XDG_RUNTIME_DIR"]
print(json.dumps({"runtime": runtime, "reply": reply.stdout + reply.stderr,
                  "mounted": [m for m in mounts if m.startswith(runtime + os.sep)]}))
"""


def mounts_under(folder):
    with open("/proc/self/mounts") as file:
        return [line.split()[1] for line in file if line.split()[1].startswith(folder + os.sep)]


def processes_of(runtime):
    """The processes whose environment has this session's runtime folder."""
    found = []
    for environ in glob.glob("/proc/[0-9]*/environ"):
        try:
            with open(environ, "rb") as file:
                variables = file.read().split(b"\0")
        except OSError:
            continue
        if f"XDG_RUNTIME_DIR={runtime}".encode() in variables:
            found.append(int(environ.split("/")[2]))
    return found


@unittest.skipUnless(shutil.which("dbus-daemon") and shutil.which("dbus-send")
                     and os.access(DOCUMENT_PORTAL, os.X_OK),
                     "needs dbus-daemon and dbus-send (dbus) and xdg-document-portal "
                     "(xdg-desktop-portal)")
class SessionLeavesNothing(unittest.TestCase):
    def test_the_document_portal_s_mount_ends_with_the_session(self):
        result = subprocess.run([sys.executable, player.__file__, "session", "--",
                                 sys.executable, "-c", ASKS_FOR_THE_DOCUMENT_PORTAL],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        found = json.loads(result.stdout.strip().splitlines()[-1])
        runtime, session = found["runtime"], os.path.dirname(found["runtime"])
        if not found["mounted"]:
            self.skipTest(f"the document portal mounted nothing here: {found['reply'].strip()}")
        self.assertEqual(mounts_under(session), [], "the session left mounts behind")
        self.assertEqual(processes_of(runtime), [], "the session left processes behind")
        self.assertFalse(os.path.exists(session), "the session's folder outlived it")

    @unittest.skipUnless(os.getuid() == 0 and shutil.which("mount"),
                         "mounts a file system of its own: needs root")
    def test_a_session_that_leaves_a_mount_behind_fails(self):
        # A mount in the session's folder that nothing takes away, as the document portal's was.
        with mock.patch.object(player, "_unmount_under", lambda folders: None):
            session = player.Session()
            with self.assertRaisesRegex(player.LeftBehind,
                                        r"^the session left behind the mount (\S+)/runtime/left, "
                                        r"the folder \1$"):
                with session:
                    runtime = session.variables["XDG_RUNTIME_DIR"]
                    os.mkdir(os.path.join(runtime, "left"))
                    subprocess.run(["mount", "-t", "tmpfs", "canterly-test",
                                    os.path.join(runtime, "left")], check=True, timeout=30)
        folder = os.path.dirname(runtime)
        player._unmount_under([folder])
        shutil.rmtree(folder, ignore_errors=True)
        self.assertEqual(mounts_under(folder), [])


if __name__ == "__main__":
    unittest.main()
