"""Prints the launcher's performance figures beside the toolkit floor's,
from alternating runs in one invocation. Called by bench/run-benchmarks.sh.

    run_benchmarks.py BUILD [RUNS]
        every figure: first frame, peak memory and the start-up phases against
        the floor; the map and the first painted pixel seen from outside; idle
        CPU and wake-ups, shown and hidden; tray click to window shown; the
        texture and frame benchmarks.

    run_benchmarks.py BUILD ROUNDS --idle-compare NAME=[reader][@BINARY] ...
        the product binary's idle CPU and wake-ups in the main view (10 s a
        run) for several builds, alternating; "reader" switches the session's
        org.a11y.Status IsEnabled on for that variant, as a screen reader
        does, so the launcher exports its tree on the accessibility bus.

    run_benchmarks.py BUILD RUNS --compare NAME=[VAR=VALUE,...][@BINARY] ...
        the first-frame build under several variants (environment settings
        such as GLIBC_TUNABLES, or another build of it), alternating, with the
        per-phase medians side by side and the paired differences against the
        first variant. An empty NAME= is the build as it is.
"""
import os
import platform
import queue
import random
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import TITLE, Desktop, TrayHost, end_helper, wait_for  # noqa: E402

SHOW_LABEL = "Ouvrir Orvane Studio Launcher"
CLICKS = 20
# Idle is measured over this long in each state (every thread's CPU time
# from /proc/PID/task/*/schedstat), against these targets (% of one core).
IDLE_SECONDS = 20.0
IDLE_TARGETS = {"shown": 0.20, "iconified": 0.20, "hidden": 0.10}
# Idle figures are the median of this many launcher runs: at this level one
# run's noise is as large as the figure.
IDLE_RUNS = 5


def summary(values, unit, fmt="%.1f"):
    return ("median " + fmt + " %s (min " + fmt + ", max " + fmt + ")") % (
        statistics.median(values), unit, min(values), max(values))


# -- first frame ------------------------------------------------------------------------

class Run:
    """One start of a first-frame program: time from just before the process
    is started to its first presented frame (the program prints the monotonic
    clock once the frame is on screen, then exits), its peak resident memory,
    its CPU time, and the phase stamps of a stamped build, as (thread, phase,
    end in ms since the start, thread CPU in ms)."""

    def __init__(self, desktop, binary, extra_env=None):
        env = dict(desktop.env)
        env.update(extra_env or {})
        t0 = time.monotonic()
        proc = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        out = proc.stdout.read()
        _, status, usage = os.wait4(proc.pid, 0)
        presented = [line.rsplit(" ", 1)[1] for line in out.splitlines() if line.startswith("first frame presented at ")]
        if os.waitstatus_to_exitcode(status) != 0 or not presented:
            raise RuntimeError("%s did not present a frame (status %d)" % (binary, status))
        self.first_frame_ms = (float(presented[0]) - t0) * 1000.0
        self.peak_mib = usage.ru_maxrss / 1024.0
        self.cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000.0
        self.stamps = []
        for line in out.splitlines():
            if line.startswith("stamp "):
                _, thread, phase, wall, cpu = line.split()
                self.stamps.append((thread, phase, (float(wall) - t0) * 1000.0, float(cpu) * 1000.0))

    def main_phases(self):
        """(phase, wall ms since the previous main-thread stamp, main-thread
        CPU ms in it); the first phase runs from the start of the process."""
        phases, wall0, cpu0 = [], 0.0, 0.0
        for thread, phase, wall, cpu in self.stamps:
            if thread == "main":
                phases.append((phase, wall - wall0, cpu - cpu0))
                wall0, cpu0 = wall, cpu
        return phases

    def stamps_end(self, thread, phase):
        """When the stamp of that thread and phase was taken, or None."""
        for t, p, wall, _ in self.stamps:
            if t == thread and p == phase:
                return wall
        return None


def phase_rows(runs):
    """Per main-thread phase (in the order of the first run): median wall
    time, median main-thread CPU time and median end since the start; then the
    background stamps' median ends."""
    rows = []
    order = [phase for phase, _, _ in runs[0].main_phases()]
    for i, phase in enumerate(order):
        walls = [r.main_phases()[i][1] for r in runs if len(r.main_phases()) > i]
        cpus = [r.main_phases()[i][2] for r in runs if len(r.main_phases()) > i]
        ends = [r.stamps_end("main", phase) for r in runs]
        rows.append((phase, statistics.median(walls), statistics.median(cpus),
                     statistics.median([e for e in ends if e is not None])))
    background = []
    for phase in [p for t, p, _, _ in runs[0].stamps if t == "bg"]:
        ends = [e for e in (r.stamps_end("bg", phase) for r in runs) if e is not None]
        background.append((phase, statistics.median(ends)))
    return rows, background


def print_phases(runs, floor_runs):
    rows, background = phase_rows(runs)
    floor_rows = {phase: (wall, cpu) for phase, wall, cpu, _ in phase_rows(floor_runs)[0]}
    print("  main thread, phase by phase (medians; wall = since the previous stamp, CPU = the main thread's own;")
    print("  the floor's where it has the same phase, since its own previous stamp):")
    print("    %-40s %8s %8s %8s %12s %10s" % ("phase ends at", "wall ms", "CPU ms", "end ms", "floor wall", "floor CPU"))
    for phase, wall, cpu, end in rows:
        floor = "%12.1f %10.1f" % floor_rows[phase] if phase in floor_rows else ""
        print("    %-40s %8.1f %8.1f %8.1f %s" % (phase, wall, cpu, end, floor))
    print("  background threads (median end since the start):")
    for phase, end in background:
        print("    %-40s %8.1f" % (phase, end))


# -- outside view -----------------------------------------------------------------------

class WindowWatch:
    """bench_window_watch on the desktop: the moments a window of the
    launcher's title is mapped, unmapped and first painted, on the monotonic
    clock, as they are printed."""

    def __init__(self, desktop, build):
        self.proc = subprocess.Popen([os.path.join(build, "bench", "bench_window_watch"), TITLE], env=desktop.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            self.close()
            raise RuntimeError("bench_window_watch did not start")
        self.moments = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            what, at = line.split()
            self.moments.put((what, float(at)))

    def wait(self, what, timeout=10.0):
        """The monotonic time of the next `what` moment; earlier moments of
        other kinds are dropped."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                kind, at = self.moments.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise RuntimeError("no %s seen within %.0f s" % (what, timeout))
            if kind == what:
                return at

    def drain(self):
        while not self.moments.empty():
            self.moments.get_nowait()

    def close(self):
        if not self.proc.stdin.closed:
            end_helper(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def map_and_paint(desktop, build):
    """The product binary started with a watcher on the display: (map, first
    painted pixel), in ms since just before the process started."""
    with WindowWatch(desktop, build) as watch:
        t0 = time.monotonic()
        launcher = subprocess.Popen([os.path.join(build, "orvane-studio-launcher")], env=desktop.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            mapped = watch.wait("map", 30)
            painted = watch.wait("painted", 30)
        finally:
            launcher.kill()
            launcher.wait()
    return (mapped - t0) * 1000.0, (painted - t0) * 1000.0


# -- the running launcher ---------------------------------------------------------------

def cpu_seconds(pid):
    """CPU time of every thread of the process, in nanosecond resolution
    (the clock-tick figures of /proc/PID/stat are too coarse for idle)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def context_switches(pid):
    """Voluntary + involuntary context switches so far, per thread id: each
    is a wake-up of a thread that had gone to sleep or was preempted."""
    counts = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                counts[int(task)] = sum(int(line.split()[1]) for line in f if line.startswith(
                    ("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return counts


def idle(pid, seconds=10.0):
    """CPU seconds and wake-ups per second (main thread, all threads) over
    `seconds` of leaving the process alone. A thread started meanwhile counts
    from zero; one that ended meanwhile is not counted."""
    c0, s0 = cpu_seconds(pid), context_switches(pid)
    time.sleep(seconds)
    c1, s1 = cpu_seconds(pid), context_switches(pid)
    wakes = {tid: n - s0.get(tid, 0) for tid, n in s1.items()}
    return c1 - c0, wakes.get(pid, 0) / seconds, sum(wakes.values()) / seconds


def resident_mib(pid):
    """Current and peak resident memory of a running process, in MiB."""
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["VmRSS"].split()[0]) / 1024.0, int(fields["VmHWM"].split()[0]) / 1024.0


def hide_to_tray(launcher, watch):
    """The close confirmation's "minimise to the notification area"; returns
    once the window is unmapped."""
    launcher.request_close()
    launcher.click(528, 424)
    watch.wait("unmap", 10)


def tray_clicker(desktop):
    """Sends a click on the tray menu's "Ouvrir" entry over the desktop's
    bus, as a tray host does."""
    import dbus
    import tray_host
    bus = dbus.bus.BusConnection(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
    service, path = tray_host.first_item(bus, 10)
    menu, entries = tray_host.item_menu(bus, service, path)
    return tray_host.entry_clicker(menu, entries, SHOW_LABEL)


def threads_now(pid):
    """{thread id: (name, CPU ns, wake-ups so far)}; the main thread is
    named "main" (the others mostly carry the program's name too)."""
    found = {}
    for task in os.listdir("/proc/%d/task" % pid):
        base = "/proc/%d/task/%s/" % (pid, task)
        try:
            with open(base + "comm") as f:
                name = f.read().strip()
            with open(base + "schedstat") as f:
                cpu = int(f.read().split()[0])
            with open(base + "status") as f:
                wakes = sum(int(line.split()[1]) for line in f if line.startswith(
                    ("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
        found[int(task)] = ("main" if int(task) == pid else name, cpu, wakes)
    return found


def idle_by_thread(pid, seconds=IDLE_SECONDS):
    """Over `seconds` of leaving the process alone: {thread name: (CPU ns,
    wake-ups)}, threads of one name summed, and "all"."""
    before = threads_now(pid)
    time.sleep(seconds)
    per = {}
    for tid, (name, cpu, wakes) in threads_now(pid).items():
        _, cpu0, wakes0 = before.get(tid, (name, 0, 0))
        c, w = per.get(name, (0, 0))
        per[name] = (c + cpu - cpu0, w + wakes - wakes0)
    per["all"] = (sum(c for c, _ in per.values()), sum(w for _, w in per.values()))
    return per


def print_idle(label, target, runs, seconds=IDLE_SECONDS):
    """The median over runs of the share of one core, and per thread the
    median wake-ups a second and CPU a wake-up."""
    shares = [r["all"][0] / 1e9 / seconds * 100.0 for r in runs]
    share = statistics.median(shares)
    verdict = "" if target is None else " (target <= %.2f %%: %s)" % (target, "met" if share <= target else "NOT MET")
    print("  %s: %.3f %% of one core%s; runs %s" % (label, share, verdict, " ".join("%.3f" % v for v in shares)))
    names = sorted({name for r in runs for name in r}, key=lambda n: (n != "main", n == "all", n))
    for name in names:
        wakes = [r.get(name, (0, 0))[1] / seconds for r in runs]
        cost = [r[name][0] / 1e3 / r[name][1] for r in runs if r.get(name, (0, 0))[1] > 0]
        if max(wakes) == 0:
            continue
        print("    %-16s %6.2f wake-ups/s, %s a wake-up" % (
            name, statistics.median(wakes), "%.0f us" % statistics.median(cost) if cost else "-"))


def idle_states(desktop, build, watch):
    """One launcher run: idle shown, iconified and hidden to the tray."""
    figures = {}
    with desktop.start(os.path.join(build, "orvane-studio-launcher")) as launcher:
        launcher.wait_window()
        launcher.hover(5, 700)
        time.sleep(2)
        figures["shown"] = idle_by_thread(launcher.proc.pid)
        # Iconified from the title bar, then back.
        desktop.x("xdotool", "windowminimize", launcher.window)
        watch.wait("unmap", 10)
        time.sleep(2)
        figures["iconified"] = idle_by_thread(launcher.proc.pid)
        desktop.x("wmctrl", "-i", "-a", launcher.window)
        watch.wait("map", 10)
        time.sleep(1)
        hide_to_tray(launcher, watch)
        time.sleep(2)
        figures["hidden"] = idle_by_thread(launcher.proc.pid)
    return figures


def idle_with_controller(desktop, build):
    """Idle in the main view with a game controller plugged in (the e2e
    build's virtual controller); {thread name: (CPU ns, wake-ups)}."""
    e2e = os.path.join(build, "tests", "e2e", "orvane-studio-launcher-e2e")
    if not os.path.exists(e2e):
        return None
    fifo = os.path.join(desktop.tmp, "controller")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    with desktop.start(e2e, extra_env={"ORVANE_E2E_CONTROLLER": fifo}) as launcher:
        launcher.wait_window()
        launcher.hover(5, 700)
        with open(fifo, "w") as pipe:
            pipe.write("attach\n")
            pipe.flush()
            if not wait_for(lambda: launcher.said("controller"), 10):
                raise RuntimeError("the virtual controller did not attach")
            time.sleep(2)
            return idle_by_thread(launcher.proc.pid)


def running_launcher_figures(desktop, build, host):
    registered_before = host.events().count("registered")
    states = {"shown": [], "iconified": [], "hidden": []}
    with WindowWatch(desktop, build) as watch:
        for _ in range(IDLE_RUNS):
            for name, figures in idle_states(desktop, build, watch).items():
                states[name].append(figures)
        controller = [idle_with_controller(desktop, build) for _ in range(IDLE_RUNS)]
        with desktop.start(os.path.join(build, "orvane-studio-launcher")) as launcher:
            launcher.wait_window()
            hide_to_tray(launcher, watch)
            hidden_rss = resident_mib(launcher.proc.pid)
            if not host.wait_event("registered"):
                raise RuntimeError("the launcher's tray icon did not register")
            click = tray_clicker(desktop)
            latencies = []
            for _ in range(CLICKS):
                # Clicks land at any point of the loop's cadence.
                time.sleep(random.uniform(0.3, 0.55))
                watch.drain()
                t0 = time.monotonic()
                click()
                latencies.append((watch.wait("map", 10) - t0) * 1000.0)
                time.sleep(0.3)
                hide_to_tray(launcher, watch)
    registered = host.events().count("registered") > registered_before

    print("idle over %.0f s a state, the product binary; median of %d runs (target: %% of one core); per thread,"
          " median wake-ups a second and CPU a wake-up" % (IDLE_SECONDS, IDLE_RUNS))
    for name, label in (("shown", "main view shown, untouched"), ("iconified", "iconified by the window manager"),
                        ("hidden", "hidden to the notification area")):
        print_idle(label, IDLE_TARGETS[name], states[name])
    if all(controller):
        # The e2e build's controller is one of SDL's virtual ones: it has no
        # device node to sleep on, so the loop still polls it every 16 ms; a
        # real one is read when its node has input (platform/controller_wakes.h).
        print_idle("main view with SDL's virtual game controller plugged in (the e2e build; polled every 16 ms,"
                   " having no device node)", None, controller)
    print("resident memory of the running launcher (the product binary)")
    print("  hidden after its first start: %.1f MiB (peak so far %.1f MiB)" % hidden_rss)
    print("tray click on \"%s\" to the window mapped (MapNotify seen from outside), %d clicks while hidden"
          % (SHOW_LABEL, CLICKS))
    print("  " + summary(latencies, "ms") + "; over 100 ms: %d" % sum(1 for v in latencies if v > 100.0))
    print("tray icon registered with the host: %s" % ("yes" if registered else "NO"))


# -- the whole set ----------------------------------------------------------------------

def print_machine():
    print("machine: %s, %d cores, %s; load average %.2f %.2f %.2f" % (
        platform.processor() or platform.machine(), os.cpu_count(), platform.platform(), *os.getloadavg()))
    print("display: Xvfb with Mesa's software OpenGL (llvmpipe), openbox, a private D-Bus session with a tray host\n")


def all_figures(build, runs):
    print_machine()
    with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
        desktop.write_marker()  # the main view, as on every start after the first
        launcher_bin = os.path.join(build, "bench", "bench_launcher_first_frame")
        floor_bin = os.path.join(build, "bench", "bench_floor")
        Run(desktop, launcher_bin)  # warm the caches once for each
        Run(desktop, floor_bin)
        map_and_paint(desktop, build)
        launcher, floor, seen = [], [], []
        for _ in range(runs):
            launcher.append(Run(desktop, launcher_bin))
            floor.append(Run(desktop, floor_bin))
            seen.append(map_and_paint(desktop, build))
        lt = [r.first_frame_ms for r in launcher]
        ft = [r.first_frame_ms for r in floor]
        lm = [r.peak_mib for r in launcher]
        fm = [r.peak_mib for r in floor]
        print("time to first presented frame (%d alternating runs each; the launcher's stamped first-frame build)" % runs)
        print("  launcher: " + summary(lt, "ms"))
        print("  floor:    " + summary(ft, "ms"))
        print("  ratio of medians: %.2f; median of the paired ratios: %.2f" % (
            statistics.median(lt) / statistics.median(ft), statistics.median([a / b for a, b in zip(lt, ft)])))
        print("  CPU time of the process to its first frame: launcher median %.0f ms, floor %.0f ms" % (
            statistics.median([r.cpu_ms for r in launcher]), statistics.median([r.cpu_ms for r in floor])))
        print("peak resident memory")
        print("  launcher: " + summary(lm, "MiB"))
        print("  floor:    " + summary(fm, "MiB"))
        print("  difference of medians: %.1f MiB" % (statistics.median(lm) - statistics.median(fm)))
        print("start-up phases of the launcher")
        print_phases(launcher, floor)
        print("seen from outside, the product binary (%d runs, alternating with the above)" % runs)
        print("  window mapped:        " + summary([m for m, _ in seen], "ms"))
        print("  first painted pixel:  " + summary([p for _, p in seen], "ms"))
        print("  map to first painted: " + summary([p - m for m, p in seen], "ms"))

        running_launcher_figures(desktop, build, host)

        print("the 8 start-up pictures: decoded once each in the background and the 8 textures uploaded, as at start-up,\n"
              "beside a plain sequential decode of the same files")
        out = subprocess.run([os.path.join(build, "bench", "bench_textures"), "5"], env=desktop.env,
                             capture_output=True, text=True, timeout=120).stdout
        for line in out.splitlines():
            print("  " + line)

    print("one headless frame routine call, main view and gate, without and with a reader attached (Google Benchmark)")
    out = subprocess.run([os.path.join(build, "bench", "bench_frame"), "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True,
                         timeout=300).stdout
    for line in out.splitlines():
        if line.startswith("BM_"):
            print("  " + line)


def parse_variant(text, build):
    """NAME=[VAR=VALUE,...][@BINARY] -> (name, environment, binary)."""
    name, _, rest = text.partition("=")
    rest, _, binary = rest.partition("@")
    env = {}
    for setting in filter(None, rest.split(",")):
        var, _, value = setting.partition("=")
        env[var] = value
    return name, env, binary or os.path.join(build, "bench", "bench_launcher_first_frame")


def compare(build, runs, variants):
    print_machine()
    variants = [parse_variant(v, build) for v in variants]
    with Desktop(dbus=True) as desktop, TrayHost(desktop):
        desktop.write_marker()
        results = {name: [] for name, _, _ in variants}
        for name, env, binary in variants:
            Run(desktop, binary, env)
        for _ in range(runs):
            for name, env, binary in variants:
                results[name].append(Run(desktop, binary, env))
    base = variants[0][0]
    print("%d alternating runs each; medians, and the median of the paired differences against %r" % (runs, base))
    for name, env, binary in variants:
        rs, b = results[name], results[base]
        print("%s: %s %s" % (name, " ".join("%s=%s" % kv for kv in env.items()) or "(as built)",
                             os.path.relpath(binary)))
        print("  first frame %.1f ms (paired %+.1f), peak %.1f MiB (paired %+.1f), CPU %.0f ms (paired %+.0f)" % (
            statistics.median([r.first_frame_ms for r in rs]),
            statistics.median([r.first_frame_ms - s.first_frame_ms for r, s in zip(rs, b)]),
            statistics.median([r.peak_mib for r in rs]),
            statistics.median([r.peak_mib - s.peak_mib for r, s in zip(rs, b)]),
            statistics.median([r.cpu_ms for r in rs]),
            statistics.median([r.cpu_ms - s.cpu_ms for r, s in zip(rs, b)])))
    print("main-thread phases, median wall ms (CPU ms):")
    tables = {name: phase_rows(results[name])[0] for name, _, _ in variants}
    print("  %-36s" % "phase" + "".join("%20s" % name for name, _, _ in variants))
    for i, (phase, _, _, _) in enumerate(tables[base]):
        cells = []
        for name, _, _ in variants:
            row = tables[name][i] if i < len(tables[name]) and tables[name][i][0] == phase else None
            cells.append("%12.1f (%5.1f)" % (row[1], row[2]) if row else "%20s" % "-")
        print("  %-36s" % phase + "".join(cells))


def set_a11y_status(desktop, enabled):
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:" + ("true" if enabled else "false")],
                   env=desktop.env, check=True, capture_output=True, timeout=30)


def idle_compare(build, rounds, variants):
    print_machine()
    parsed = []
    for text in variants:
        name, _, rest = text.partition("=")
        flags, _, binary = rest.partition("@")
        parsed.append((name, flags == "reader", binary or os.path.join(build, "orvane-studio-launcher")))
    results = {name: [] for name, _, _ in parsed}
    with Desktop(dbus=True) as desktop, TrayHost(desktop):
        desktop.write_marker()
        for _ in range(rounds):
            for name, reader, binary in parsed:
                set_a11y_status(desktop, reader)
                with desktop.start(binary) as launcher:
                    launcher.wait_window()
                    launcher.hover(5, 700)
                    time.sleep(2)
                    results[name].append(idle(launcher.proc.pid))
        set_a11y_status(desktop, False)
    print("idle in the main view, untouched, 10 s a run; %d alternating runs each, medians (min-max)" % rounds)
    for name, reader, binary in parsed:
        cpu = [r[0] * 10 for r in results[name]]
        main_wakes = [r[1] for r in results[name]]
        all_wakes = [r[2] for r in results[name]]
        print("  %-10s %s%s" % (name, os.path.relpath(binary), " (screen reader on)" if reader else ""))
        print("    CPU %.2f %% of one core (%.2f-%.2f); wake-ups %.1f/s main thread (%.1f-%.1f), %.1f/s all threads "
              "(%.1f-%.1f)" % (statistics.median(cpu), min(cpu), max(cpu), statistics.median(main_wakes),
                               min(main_wakes), max(main_wakes), statistics.median(all_wakes), min(all_wakes),
                               max(all_wakes)))


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    if len(sys.argv) > 3 and sys.argv[3] == "--idle-compare":
        idle_compare(build, runs, sys.argv[4:])
        return
    if len(sys.argv) > 3 and sys.argv[3] == "--compare":
        compare(build, runs, sys.argv[4:])
    else:
        all_figures(build, runs)


if __name__ == "__main__":
    main()
