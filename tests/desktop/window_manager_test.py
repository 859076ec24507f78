#!/usr/bin/env python3
"""The converter's frameless windows under a real window manager.

Starts Xvfb with openbox, runs the converter (GLEAMCAST_APP) in a private home and drives
it with xdotool, as a person would with a mouse:
  - the "Output Size" list opens right below its combo box, on every start;
  - dragging the window by its background moves it by the drag, from the first drag on;
  - a very short tap on the background leaves no move running after it;
  - with the main window at the right edge of the screen, the effect picker docks at the
    left edge instead of opening off screen.
Exit status 77 (skipped) when Xvfb, openbox or xdotool is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCREEN_W, SCREEN_H = 1280, 1024
MAIN_W, MAIN_H = 805, 546
PICKER_W = 214
# Places in the main window (left, top, width, height), as its fixed layout has them.
COMBO_OUTPUT_SIZE = (599, 163, 172, 20)
EFFECT_BUTTON = (688, 426, 66, 25)
BACKGROUND_SPOT = (420, 20)  # the top band of the background picture, no control there

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def run(args, env, timeout=10):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout).stdout


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return condition()


class Desktop:
    """Xvfb with openbox on a display of its own, and a throwaway home."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="gleam-wm-home-")
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        number = self.server.stdout.readline().strip()
        self.env = dict(os.environ, DISPLAY=":" + number, HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                        XDG_DATA_HOME=self.home + "/.local/share", QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK" in run(["xprop", "-root"], self.env), 10)

    def close(self):
        for process in (self.wm, self.server):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    def xdotool(self, *args):
        return run(["xdotool", *map(str, args)], self.env)

    def find(self, name):
        ids = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$").split()
        return ids[0] if ids else None

    def geometry(self, window):
        """The window's (x, y, width, height) on the screen, as the X server has it."""
        info = run(["xwininfo", "-id", window], self.env)
        numbers = [int(re.search(pattern + r":\s+(-?\d+)", info).group(1))
                   for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        return tuple(numbers)

    def top_windows(self):
        """Mapped top-level windows: {id: (x, y, width, height)}."""
        windows = {}
        tree = run(["xwininfo", "-root", "-tree"], self.env)
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+)$", tree,
                                 re.MULTILINE):
            window = match.group(1)
            width, height = int(match.group(2)), int(match.group(3))
            x, y = int(match.group(6)), int(match.group(7))
            if "IsViewable" in run(["xwininfo", "-id", window], self.env):
                windows[window] = (x, y, width, height)
        return windows

    def screenshot(self, file):
        run(["import", "-window", "root", file], self.env, timeout=20)


def start_converter(desktop):
    app = subprocess.Popen([os.environ["GLEAMCAST_APP"]], env=desktop.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    window = wait_for(lambda: desktop.find("GLEAMCAST ANIMATION"), 30)
    # The splash fades before the main window shows; give the window manager a moment.
    time.sleep(0.8)
    return app, window


def stop(app):
    app.terminate()
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()


def drag(desktop, x, y, dx, dy, steps=8):
    desktop.xdotool("mousemove", x, y)
    desktop.xdotool("mousedown", 1)
    for i in range(1, steps + 1):
        desktop.xdotool("mousemove", x + dx * i // steps, y + dy * i // steps)
        time.sleep(0.03)
    desktop.xdotool("mouseup", 1)
    time.sleep(0.4)


def output_size_list_opens_below_its_combo(desktop, window, start):
    x, y, _, _ = desktop.geometry(window)
    left, top, width, height = COMBO_OUTPUT_SIZE
    before = set(desktop.top_windows())
    desktop.xdotool("mousemove", x + left + width - 8, y + top + height // 2)
    desktop.xdotool("click", 1)
    time.sleep(0.6)
    popups = {w: g for w, g in desktop.top_windows().items() if w not in before}
    if not check(popups, f"start {start}: the Output Size list did not open"):
        return
    px, py, pw, _ = max(popups.values(), key=lambda g: g[2])
    check(abs(px - (x + left)) <= 3 and y + top - 60 <= py <= y + top + height + 3,
          f"start {start}: the list opened at {px},{py} (width {pw}); its combo is at {x + left},{y + top}")
    desktop.xdotool("key", "Escape")
    time.sleep(0.3)


def first_drag_moves_by_the_drag(desktop, window, start):
    x, y, _, _ = desktop.geometry(window)
    drag(desktop, x + BACKGROUND_SPOT[0], y + BACKGROUND_SPOT[1], -40, 0)
    # The move starts once the pointer has travelled (one step of the drag here, 5 px), and
    # the window follows the pointer from there. A loaded machine may take a while to get there.
    def moved():
        nx, ny, _, _ = desktop.geometry(window)
        return x - 40 <= nx <= x - 40 + 6 and ny == y
    wait_for(moved, 5)
    nx, ny, _, _ = desktop.geometry(window)
    check(x - 40 <= nx <= x - 40 + 6 and ny == y,
          f"start {start}: a 40 px drag to the left moved the window from {x},{y} to {nx},{ny}")


def tap_leaves_no_move_running(desktop, window):
    x, y, _, _ = desktop.geometry(window)
    desktop.xdotool("mousemove", x + BACKGROUND_SPOT[0], y + BACKGROUND_SPOT[1])
    desktop.xdotool("click", 1)  # press and release at once, as a touchpad tap
    time.sleep(0.3)
    desktop.xdotool("mousemove", x + BACKGROUND_SPOT[0] + 150, y + BACKGROUND_SPOT[1] + 120)
    time.sleep(0.4)
    check(desktop.geometry(window)[:2] == (x, y),
          f"a tap on the background left the window following the pointer ({x},{y} -> {desktop.geometry(window)[:2]})")


def picker_stays_on_screen_at_the_right_edge(desktop, window, shots):
    desktop.xdotool("windowmove", window, SCREEN_W - MAIN_W, 100)
    time.sleep(0.5)
    x, y, _, _ = desktop.geometry(window)
    left, top, width, height = EFFECT_BUTTON
    desktop.xdotool("mousemove", x + left + width // 2, y + top + height // 2)
    desktop.xdotool("click", 1)
    picker = wait_for(lambda: desktop.find("Effects"), 5)
    time.sleep(0.8)  # the slide
    if not check(picker, "the effect picker did not open"):
        return
    px, py, pw, _ = desktop.geometry(picker)
    if shots:
        desktop.screenshot(os.path.join(shots, "picker-docked-left.png"))
    check(0 <= px and px + pw <= SCREEN_W, f"the effect picker lies off screen at {px} (width {pw})")
    check((px, py) == (x - PICKER_W + 1, y) or (px, py) == (x - PICKER_W + 2, y),
          f"the effect picker is at {px},{py}, not docked at the main window's left edge {x},{y}")
    # Docked: dragging the main window drags the picker along.
    drag(desktop, x + BACKGROUND_SPOT[0], y + BACKGROUND_SPOT[1], -60, 30)
    wait_for(lambda: desktop.geometry(window)[:2] != (x, y), 5)
    time.sleep(0.4)
    nx, ny, _, _ = desktop.geometry(window)
    qx, qy, _, _ = desktop.geometry(picker)
    check((qx, qy) == (nx - PICKER_W + 2, ny), f"after a drag the picker is at {qx},{qy}, the window at {nx},{ny}")


def main():
    missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop") if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: " + ", ".join(missing) + " not installed (scripts/install-deps.sh installs them)")
        return 77
    if not os.path.exists(os.environ.get("GLEAMCAST_APP", "")):
        print("SKIPPED: GLEAMCAST_APP does not name the built converter")
        return 77
    shots = os.environ.get("GLEAMCAST_WM_SCREENSHOTS")
    starts = int(os.environ.get("GLEAMCAST_WM_STARTS", "3"))
    desktop = Desktop()
    try:
        for start in range(1, starts + 1):
            app, window = start_converter(desktop)
            if not check(window, f"start {start}: the main window did not appear"):
                stop(app)
                continue
            x, y, w, h = desktop.geometry(window)
            check((w, h) == (MAIN_W, MAIN_H), f"start {start}: the main window is {w} x {h}")
            check((x, y) == (SCREEN_W // 2 - MAIN_W // 2, SCREEN_H // 2 - MAIN_H // 2),
                  f"start {start}: the main window is at {x},{y}, not centred")
            # Every other start drags before anything else was pressed.
            if start % 2 == 0:
                first_drag_moves_by_the_drag(desktop, window, start)
                output_size_list_opens_below_its_combo(desktop, window, start)
            else:
                output_size_list_opens_below_its_combo(desktop, window, start)
                first_drag_moves_by_the_drag(desktop, window, start)
            if start == 1:
                tap_leaves_no_move_running(desktop, window)
                picker_stays_on_screen_at_the_right_edge(desktop, window, shots)
            stop(app)
    finally:
        desktop.close()
    print(f"{len(failures)} failure(s)" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
