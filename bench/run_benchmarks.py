"""Prints the launcher's performance figures beside the toolkit floor's,
from alternating runs in one invocation. Called by bench/run-benchmarks.sh."""
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop  # noqa: E402

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11


def summary(values, unit, fmt="%.1f"):
    return ("median " + fmt + " %s (min " + fmt + ", max " + fmt + ")") % (
        statistics.median(values), unit, min(values), max(values))


def timed_run(desktop, binary):
    """Wall time to exit (the binary exits after its first presented frame) and peak RSS."""
    out = tempfile.NamedTemporaryFile(delete=False)
    out.close()
    t0 = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name, binary], env=desktop.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=60)
    wall = (time.perf_counter() - t0) * 1000.0
    with open(out.name) as f:
        rss_kib = int(f.read().strip().splitlines()[-1])
    os.unlink(out.name)
    return wall, rss_kib / 1024.0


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


def main():
    print("machine: %s, %d cores, %s" % (platform.processor() or platform.machine(), os.cpu_count(),
                                         platform.platform()))
    print("display: Xvfb with Mesa's software OpenGL (llvmpipe), openbox\n")
    with Desktop() as desktop:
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

        with desktop.start(os.path.join(build, "orvane-studio-launcher")) as launcher:
            launcher.wait_window()
            launcher.move_pointer(5, 700)
            time.sleep(2)
            c0 = cpu_seconds(launcher.proc.pid)
            time.sleep(10)
            main_cpu = cpu_seconds(launcher.proc.pid) - c0
            launcher.request_close()
            launcher.click(528, 424)  # "minimise to the notification area"
            time.sleep(2)
            visible = launcher.is_viewable()
            c0 = cpu_seconds(launcher.proc.pid)
            time.sleep(10)
            hidden_cpu = cpu_seconds(launcher.proc.pid) - c0
        print("idle CPU over 10 s")
        print("  main view shown, untouched: %.3f s = %.2f %% of one core" % (main_cpu, main_cpu * 10))
        print("  hidden to the notification area%s: %.3f s = %.2f %% of one core" % (
            "" if not visible else " (WARNING: window still visible)", hidden_cpu, hidden_cpu * 10))

        print("decoding and uploading the start-up textures")
        out = subprocess.run([os.path.join(build, "bench", "bench_textures"), "5"], env=desktop.env,
                             capture_output=True, text=True, timeout=120).stdout
        for line in out.splitlines():
            print("  " + line)

    print("one headless frame routine call, main view (Google Benchmark)")
    out = subprocess.run([os.path.join(build, "bench", "bench_frame"), "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True,
                         timeout=300).stdout
    for line in out.splitlines():
        if line.startswith("BM_"):
            print("  " + line)


main()
