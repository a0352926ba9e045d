#!/usr/bin/env python3
"""A real program that this project did not write: Dear ImGui's own Direct3D 9,
10 and 11 example programs, built unchanged, with the plug-in loaded the way an
ASI loader loads it, before the program's window exists. Driven from outside
as a player would: the music of a folder of tones, F11 with the control
window, the program's own controls, minimising and restoring the window from
its taskbar button, and a resize of its window.

    real_program_scenarios.py --build BUILD_DIR SCENARIO

Each run has an X display and a Wine desktop of its own: the pictures are
read from the screen, and the program reads the mouse from the system's cursor
and the window under it, so no other window and no other test's cursor may
come in between, on this machine's one Wine session or its shared display.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

from scenario_support import (DISPLAY_SIZE, WINE_RUN, Display, captured_sound, frequency,
                              loud_part, make_tone, pixel,
                              read_png, run_scenarios)

TONE = 440
# Bounds of the waits, far above what they take: Wine under emulation on a
# shared machine draws a frame every one or two seconds.
START_BOUND = 240
STATE_BOUND = 90
MUSIC_BOUND = 60
END_BOUND = 120
# The launcher and the driver end by themselves after this, whatever happens.
PROGRAM_BOUND = 600

# The example's own layout, Dear ImGui's defaults without a settings file.
HELLO_TITLE = (70, 66)             # title bar of its "Hello, world!" window
DEMO_CHECKBOX = (77, 113)          # "Demo Window", the checkbox under that title
DEMO_CHECKBOX_FRAME = (70, 106)    # a point of that box outside its check mark
DEMO_WINDOW = [(x, y) for x in range(700, 900, 50) for y in range(300, 560, 50)]
# Where the example shows nothing but its clear colour, at either size.
EMPTY = [(x, y) for x in range(440, 640, 40) for y in range(300, 580, 40)]
CURSOR_PARK = (10, 400)
COPY_FAILED = "error cannot copy from the screen"
# Seconds a cursor move may take to hold.
CURSOR_BOUND = 20
# Clicks made on the example's checkbox until one is taken, and the seconds in
# which one that was taken shows.
CLICK_TRIES = 3
CLICK_BOUND = 30
# The overlay's main menu bar, at the top left and along the top edge.
MENU_BAR = [(x, y) for x in range(0, 320, 3) for y in range(2, 18, 2)]
RESIZED = (960, 600)

class Program:
    """The example, started by the launcher; its window driven by the driver."""

    def __init__(self, build, folder, example, env):
        self.folder = folder
        # The last picture of a failed run outlives the run's folder.
        self.failure_picture = os.path.join(build, f"{example[:-len('.exe')]}-failure.png")
        self.launcher_log = open(os.path.join(folder, "launcher.log"), "w+")
        desktop = "zyn-" + os.path.basename(folder)
        launcher = "Z:" + os.path.join(build, "zyn_asi_launcher.exe").replace("/", "\\")
        self.launcher = subprocess.Popen(
            [WINE_RUN, "explorer",
             f"/desktop={desktop},{DISPLAY_SIZE[0]}x{DISPLAY_SIZE[1]}", launcher, example],
            cwd=folder, env=env, stdout=self.launcher_log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self.driver = subprocess.Popen(
            [WINE_RUN, os.path.join(build, "zyn_window_driver.exe"), "--desktop", desktop],
            cwd=folder, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.steps = []
        self.shots = 0
        self.start = time.monotonic()
        self.ended = False

    def ask(self, command):
        self.driver.stdin.write(command + "\n")
        self.driver.stdin.flush()
        answer = self.driver.stdout.readline().strip()
        self.steps.append(f"{time.monotonic() - self.start:6.1f} s  {command} -> {answer}")
        if not answer or answer.startswith("error"):
            self.fail(f"the driver answered {answer!r} to {command!r}")
        return answer.split()

    def ask_shot(self, file):
        """The driver's answer to a picture asked for; fails on any error but
        a failed copy."""
        self.driver.stdin.write(f"shot {file}\n")
        self.driver.stdin.flush()
        answer = self.driver.stdout.readline().strip()
        if answer != COPY_FAILED and not answer.startswith("shot"):
            self.fail(f"the driver answered {answer!r} to a picture")
        return answer

    def fail(self, message):
        if os.path.exists(self.picture(self.shots)):
            shutil.copy(self.picture(self.shots), self.failure_picture)
            message += f" (last picture: {self.failure_picture})"
        self.launcher_log.seek(0)
        raise AssertionError(f"{message}\n--- driver steps:\n" + "\n".join(self.steps[-20:]) +
                             "\n--- launcher:\n" + self.launcher_log.read())

    def picture(self, number):
        return os.path.join(self.folder, f"shot-{number:03}.png")

    def shot(self):
        """The window's picture. Wine's copy from the screen fails now and then
        while a window comes back from its taskbar button on a busy machine:
        the copy is made again until it works."""
        self.shots += 1
        end = time.monotonic() + STATE_BOUND
        while self.ask_shot(self.picture(self.shots)) == COPY_FAILED:
            if time.monotonic() > end:
                self.fail(f"no copy from the screen within {STATE_BOUND} s")
            time.sleep(0.5)
        image = read_png(self.picture(self.shots))
        if self.shots > 1:
            os.remove(self.picture(self.shots - 1))
        return image

    def exit_code(self):
        """The program's exit code once the launcher has reported it (the desktop
        around it lasts as long as the driver is in it), else None."""
        self.launcher_log.seek(0)
        for line in self.launcher_log:
            if line.startswith("exit "):
                return int(line.split()[1])
        return self.launcher.poll()

    def wait_until(self, what, condition, bound=STATE_BOUND, required=True):
        """The first picture in which `condition` holds; after `bound` s, fails,
        or gives None when the condition is not `required`."""
        end = time.monotonic() + bound
        while True:
            if self.exit_code() is not None:
                self.fail(f"the program ended (code {self.exit_code()}) "
                          f"while waiting until {what}")
            image = self.shot()
            if condition(image):
                return image
            if time.monotonic() > end:
                if not required:
                    return None
                self.fail(f"not within {bound} s: {what}")
            time.sleep(0.5)

    def end(self):
        """Closes the program's window; its exit code."""
        self.ask("close")
        end = time.monotonic() + END_BOUND
        while self.exit_code() is None:
            if time.monotonic() > end:
                self.fail(f"the program did not end within {END_BOUND} s of closing its window")
            time.sleep(1)
        self.ended = True
        return self.exit_code()

    def stop(self):
        """Ends the driver at the end of its input, and whatever still runs."""
        self.driver.stdin.close()
        for process in [self.driver, self.launcher] if self.ended else [self.driver]:
            try:
                process.wait(END_BOUND)
            except subprocess.TimeoutExpired:
                pass
        for process in [self.driver, self.launcher]:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        self.launcher_log.close()


def same(image, points, colour):
    return all(pixel(image, *point) == colour for point in points)


def menu_bar_drawn(image, background):
    drawn = sum(1 for point in MENU_BAR if pixel(image, *point) != background)
    return drawn > len(MENU_BAR) // 4 and pixel(image, image[0] - 5, 5) != background


def tone_heard(samples):
    music = loud_part(samples)
    return len(music) > 44100 and abs(frequency(music) - TONE) < 20


def move_cursor(program, point):
    """Puts the cursor on `point` and checks it stays there. While the program
    starts, Wine now and then puts its one cursor back in the middle of the
    screen: the move is tried again until it holds."""
    end = time.monotonic() + CURSOR_BOUND
    while True:
        answer = program.ask(f"mouse {point[0]} {point[1]}")
        if answer == ["cursor", str(point[0]), str(point[1])]:
            return
        if time.monotonic() > end:
            program.fail(f"the cursor went to {answer[1:]}, not to {point}")
        time.sleep(0.5)


def click_checkbox(program, outcome, change):
    """A click on "Demo Window", pressed only once the program has drawn the box
    hovered and released once it has drawn it pressed: a click that no frame
    can miss. The cursor stays on the box until `change` holds. The example
    reads the cursor only while its window is the one in front: a window of
    another program that comes up at the release takes the click, which is
    then made again."""
    idle = pixel(program.shot(), *DEMO_CHECKBOX_FRAME)
    for attempt in range(1, CLICK_TRIES + 1):
        move_cursor(program, DEMO_CHECKBOX)

        def drawn_hovered(image):
            if pixel(image, *DEMO_CHECKBOX_FRAME) != idle:
                return True
            # A motion of the last move that Wine takes in late puts its
            # cursor back there: the cursor is put on the box again.
            move_cursor(program, DEMO_CHECKBOX)
            return False
        hovered = pixel(program.wait_until("the checkbox is drawn hovered", drawn_hovered),
                        *DEMO_CHECKBOX_FRAME)
        program.ask("down")
        program.wait_until("the checkbox is drawn pressed",
                           lambda image: pixel(image, *DEMO_CHECKBOX_FRAME) not in (idle, hovered))
        program.ask("up")
        last = attempt == CLICK_TRIES
        if program.wait_until(outcome, change, STATE_BOUND if last else CLICK_BOUND,
                              required=last):
            break
    move_cursor(program, CURSOR_PARK)


def wait_for_state(program, state):
    """Until the driver reports the window `state` ("minimized", "restored")."""
    end = time.monotonic() + STATE_BOUND
    while program.ask("state") != [state]:
        if time.monotonic() > end:
            program.fail(f"the window is not {state} within {STATE_BOUND} s")
        time.sleep(0.5)


def real_program(build, folder, api):
    """The music is heard, before and after the resize; F11 shows the control window;
    the program's own checkbox still opens and closes its demo window, with the
    control window shown; minimised and restored from its taskbar button (a
    device reset under Direct3D 9, new buffers under 10 and 11), the program
    comes back and draws, with the overlay; after a resize of the window both
    draw at the new size, the program still answers and F11 still hides and
    shows the overlay. Closing the window ends the program normally."""
    example = f"example_win32_{api}.exe"
    title = f"Dear ImGui DirectX{api[len('directx'):]} Example"
    shutil.copy(os.path.join(build, example), folder)
    shutil.copy(os.path.join(build, "zyn.x86.asi"), folder)
    os.makedirs(os.path.join(folder, "Music"))
    make_tone(os.path.join(folder, "Music", "Band - Song.wav"), 60, TONE)
    capture = os.path.join(folder, "audio.raw")

    display = Display()
    program = None
    try:
        program = Program(build, folder, example, {
            **os.environ, "ZYN_DISPLAY": display.name, "ZYN_AUDIO_CAPTURE": capture,
            "ZYN_TIMEOUT": str(PROGRAM_BOUND)})
        end = time.monotonic() + START_BOUND
        while program.ask(f"find {title}")[0] != "window":
            if program.exit_code() is not None or time.monotonic() > end:
                program.fail(f"no window {title!r}")
            time.sleep(1)
        program.ask("move 0 0")
        move_cursor(program, CURSOR_PARK)

        def drawing(image):
            colour = pixel(image, *EMPTY[0])
            return (same(image, EMPTY, colour) and colour != (0, 0, 0)
                    and pixel(image, *HELLO_TITLE) != colour
                    and not same(image, DEMO_WINDOW, colour))
        image = program.wait_until("the program draws its windows", drawing, START_BOUND)
        background = pixel(image, *EMPTY[0])
        if not same(image, MENU_BAR, background):
            program.fail("the overlay is drawn before F11")
        # The program draws before the plug-in's start-up has bound its hooks:
        # the overlay has taken the window once the music it starts is heard,
        # and an F11 before then reaches the program alone.
        if not tone_heard(wait_for_music(capture, 0)):
            program.fail(f"{TONE} Hz not heard within {MUSIC_BOUND} s of the start")

        program.ask("key 0x7A")
        program.wait_until("F11 shows the control window's menu bar",
                           lambda image: menu_bar_drawn(image, background))

        click_checkbox(program, "the click on Demo Window closes the demo window",
                       lambda image: same(image, DEMO_WINDOW, background))

        program.ask("minimize")
        wait_for_state(program, "minimized")
        program.ask("restore")
        wait_for_state(program, "restored")
        program.wait_until("the program and the overlay draw again after the restore",
                           lambda image: same(image, EMPTY, background)
                           and pixel(image, *HELLO_TITLE) != background
                           and menu_bar_drawn(image, background))

        heard_before_resize = len(captured_sound(capture))
        program.ask(f"size {RESIZED[0]} {RESIZED[1]}")
        program.wait_until(
            "the program and the overlay draw at the new size",
            lambda image: (image[0], image[1]) == RESIZED and same(image, EMPTY, background)
            and menu_bar_drawn(image, background))
        program.ask("key 0x7A")
        program.wait_until("F11 hides the control window after the resize",
                           lambda image: same(image, MENU_BAR, background))
        program.ask("key 0x7A")
        program.wait_until("F11 shows it again", lambda image: menu_bar_drawn(image, background))
        click_checkbox(program, "the click on Demo Window opens the demo window again",
                       lambda image: not same(image, DEMO_WINDOW, background))

        heard = [tone_heard(part) for part in
                 (captured_sound(capture)[:heard_before_resize],
                  wait_for_music(capture, heard_before_resize))]
        code = program.end()
        if code != 0:
            program.fail(f"the program ended with code {code}")
    finally:
        if program:
            program.stop()
        display.close()

    if not all(heard):
        raise AssertionError(f"{TONE} Hz not heard (before, after the resize): {heard}")


def wait_for_music(capture, start):
    """The sound captured after `start`, once it holds the tone or the bound passed."""
    end = time.monotonic() + MUSIC_BOUND
    while True:
        samples = captured_sound(capture)[start:]
        if tone_heard(samples) or time.monotonic() > end:
            return samples
        time.sleep(2)


def real_program_d3d9(build, folder):
    real_program(build, folder, "directx9")


def real_program_d3d10(build, folder):
    real_program(build, folder, "directx10")


def real_program_d3d11(build, folder):
    real_program(build, folder, "directx11")


SCENARIOS = [real_program_d3d9, real_program_d3d10, real_program_d3d11]

if __name__ == "__main__":
    sys.exit(run_scenarios(SCENARIOS))
