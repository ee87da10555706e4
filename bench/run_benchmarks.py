"""Prints the launcher's performance figures beside the toolkit floor's,
from alternating runs in one invocation. Called by bench/run-benchmarks.sh."""
import os
import platform
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import Desktop, TrayHost  # noqa: E402


def summary(values, unit, fmt="%.1f"):
    return ("median " + fmt + " %s (min " + fmt + ", max " + fmt + ")") % (
        statistics.median(values), unit, min(values), max(values))


def timed_run(desktop, binary):
    """Time from just before the process is started to its first presented
    frame (the binary prints the monotonic clock once the frame is on screen,
    then exits), and the process's peak resident memory."""
    t0 = time.monotonic()
    proc = subprocess.Popen([binary], env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    presented = [line.rsplit(" ", 1)[1] for line in out.splitlines() if line.startswith("first frame presented at ")]
    if proc.returncode != 0 or not presented:
        raise RuntimeError("%s did not present a frame (status %d)" % (binary, proc.returncode))
    return (float(presented[0]) - t0) * 1000.0, usage.ru_maxrss / 1024.0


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


def resident_mib(pid):
    """Current and peak resident memory of a running process, in MiB."""
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["VmRSS"].split()[0]) / 1024.0, int(fields["VmHWM"].split()[0]) / 1024.0


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    print("machine: %s, %d cores, %s" % (platform.processor() or platform.machine(), os.cpu_count(),
                                         platform.platform()))
    print("display: Xvfb with Mesa's software OpenGL (llvmpipe), openbox, a private D-Bus session with a tray host\n")
    # The test tray host on the desktop's private bus, so the launcher creates
    # its notification-area icon as on a real desktop.
    with Desktop(dbus=True) as desktop, TrayHost(desktop) as host:
        desktop.write_marker()  # the main view, as on every start after the first
        launcher_bin = os.path.join(build, "bench", "bench_launcher_first_frame")
        floor_bin = os.path.join(build, "bench", "bench_floor")
        launcher_t, floor_t, launcher_m, floor_m = [], [], [], []
        timed_run(desktop, launcher_bin)  # warm the caches once for both
        timed_run(desktop, floor_bin)
        for _ in range(runs):
            t, m = timed_run(desktop, launcher_bin)
            launcher_t.append(t)
            launcher_m.append(m)
            t, m = timed_run(desktop, floor_bin)
            floor_t.append(t)
            floor_m.append(m)
        print("time to first presented frame (%d alternating runs each)" % runs)
        print("  launcher: " + summary(launcher_t, "ms"))
        print("  floor:    " + summary(floor_t, "ms"))
        print("  ratio of medians: %.2f" % (statistics.median(launcher_t) / statistics.median(floor_t)))
        print("peak resident memory")
        print("  launcher: " + summary(launcher_m, "MiB"))
        print("  floor:    " + summary(floor_m, "MiB"))
        print("  difference of medians: %.1f MiB" % (statistics.median(launcher_m) - statistics.median(floor_m)))

        registered_before = host.events().count("registered")
        with desktop.start(os.path.join(build, "orvane-studio-launcher")) as launcher:
            launcher.wait_window()
            launcher.hover(5, 700)
            time.sleep(2)
            c0 = cpu_seconds(launcher.proc.pid)
            time.sleep(10)
            main_cpu = cpu_seconds(launcher.proc.pid) - c0
            main_rss = resident_mib(launcher.proc.pid)
            launcher.request_close()
            launcher.click(528, 424)  # "minimise to the notification area"
            time.sleep(2)
            visible = launcher.is_viewable()
            c0 = cpu_seconds(launcher.proc.pid)
            time.sleep(10)
            hidden_cpu = cpu_seconds(launcher.proc.pid) - c0
            hidden_rss = resident_mib(launcher.proc.pid)
        print("idle CPU over 10 s")
        print("  main view shown, untouched: %.3f s = %.2f %% of one core" % (main_cpu, main_cpu * 10))
        print("  hidden to the notification area%s: %.3f s = %.2f %% of one core" % (
            "" if not visible else " (WARNING: window still visible)", hidden_cpu, hidden_cpu * 10))
        print("resident memory of the running launcher (the product binary)")
        print("  main view after 12 s: %.1f MiB (peak so far %.1f MiB)" % main_rss)
        print("  hidden after 12 s more: %.1f MiB (peak so far %.1f MiB)" % hidden_rss)

        print("the 8 start-up pictures: decoded once each in the background and the 8 textures uploaded, as at start-up,\n"
              "beside a plain sequential decode of the same files")
        out = subprocess.run([os.path.join(build, "bench", "bench_textures"), "5"], env=desktop.env,
                             capture_output=True, text=True, timeout=120).stdout
        for line in out.splitlines():
            print("  " + line)
        # The first-frame runs create their icon but end before AppIndicator
        # registers it; the idle run must have registered its own.
        idle_registered = host.events().count("registered") > registered_before
        print("idle run's tray icon registered with the host: %s" % ("yes" if idle_registered else "NO"))

    print("one headless frame routine call, main view (Google Benchmark)")
    out = subprocess.run([os.path.join(build, "bench", "bench_frame"), "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True,
                         timeout=300).stdout
    for line in out.splitlines():
        if line.startswith("BM_"):
            print("  " + line)


if __name__ == "__main__":
    main()
