// Watches the X display from outside, as a user's eye would: when a window
// with a given title is mapped or unmapped, and when its pixels first show
// something other than the black of an empty window.
//
//   bench_window_watch TITLE
//
// Prints "ready" once it listens on the root window (start the program to
// watch after that), then one line per moment, on the monotonic clock:
//
//   map <s.ns>       the window, or the frame the window manager put it in,
//                    was mapped (the first MapNotify of the two)
//   unmap <s.ns>     its UnmapNotify arrived
//   painted <s.ns>   after a map, the first time a sampled pixel is not black
//
// Runs until its standard input is closed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

bool g_x_error = false;

int note_error(Display*, XErrorEvent*) {
  g_x_error = true;  // XGetImage on a window not yet viewable: BadMatch
  return 0;
}

timespec now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

void print_moment(const char* what, timespec at) {
  std::printf("%s %lld.%09ld\n", what, static_cast<long long>(at.tv_sec), at.tv_nsec);
  std::fflush(stdout);
}

std::string title_of(Display* dpy, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  const Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  if (XGetWindowProperty(dpy, w, net_wm_name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 8)
    title.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) title = name;
    if (name) XFree(name);
  }
  return title;
}

// A few full-width rows spread over the window: an empty window is black
// everywhere, and any drawn frame (its clear colour included) is not.
bool painted(Display* dpy, Window w) {
  XWindowAttributes attributes{};
  g_x_error = false;
  if (!XGetWindowAttributes(dpy, w, &attributes) || attributes.map_state != IsViewable) return false;
  for (int k = 1; k <= 8; ++k) {
    const int y = attributes.height * k / 9;
    XImage* row = XGetImage(dpy, w, 0, y, static_cast<unsigned>(attributes.width), 1, AllPlanes, ZPixmap);
    XSync(dpy, False);
    if (!row || g_x_error) {
      if (row) XDestroyImage(row);
      return false;
    }
    bool lit = false;
    for (int x = 0; x < attributes.width && !lit; ++x) lit = (XGetPixel(row, x, 0) & 0xFFFFFFu) != 0;
    XDestroyImage(row);
    if (lit) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TITLE\n", argv[0]);
    return 2;
  }
  const std::string wanted = argv[1];
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(note_error);
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
  std::puts("ready");
  std::fflush(stdout);

  // Only the root's own notifications are certain to be seen from the
  // start: a window selected on after its CreateNotify may already be mapped
  // by then. So a map is taken from the root, where the window (or, with a
  // reparenting window manager, its frame) appears; the launcher's window is
  // then watched directly for its unmap and later maps.
  std::set<Window> mapped;  // the wanted windows, while mapped
  std::set<Window> known;   // every wanted window seen so far
  Window awaiting_paint = None;
  auto wanted_in = [&](Window top) -> Window {
    if (known.count(top) || title_of(dpy, top) == wanted) return top;
    Window root_return = None, parent = None, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (XQueryTree(dpy, top, &root_return, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && found == None; ++i)
        if (known.count(children[i]) || title_of(dpy, children[i]) == wanted) found = children[i];
      if (children) XFree(children);
    }
    return found;
  };
  for (;;) {
    while (XPending(dpy)) {
      XEvent event;
      XNextEvent(dpy, &event);
      const timespec at = now();
      if (event.type == MapNotify) {
        const Window w = wanted_in(event.xmap.window);
        if (w != None && !mapped.count(w)) {
          print_moment("map", at);
          mapped.insert(w);
          awaiting_paint = w;
          if (known.insert(w).second) XSelectInput(dpy, w, StructureNotifyMask);
        }
      } else if (event.type == UnmapNotify && mapped.count(event.xunmap.window)) {
        print_moment("unmap", at);
        mapped.erase(event.xunmap.window);
        if (awaiting_paint == event.xunmap.window) awaiting_paint = None;
      } else if (event.type == DestroyNotify) {
        mapped.erase(event.xdestroywindow.window);
        known.erase(event.xdestroywindow.window);
        if (awaiting_paint == event.xdestroywindow.window) awaiting_paint = None;
      }
    }
    if (awaiting_paint != None && painted(dpy, awaiting_paint)) {
      print_moment("painted", now());
      awaiting_paint = None;
    }
    // The round trips above may have read events already: no sleeping on them.
    if (XEventsQueued(dpy, QueuedAlready) > 0) continue;
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // While a mapped window is still empty, look at it every millisecond.
    if (poll(fds, 2, awaiting_paint != None ? 1 : -1) < 0) continue;
    if (fds[1].revents) {
      char buffer[256];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
  }
  XCloseDisplay(dpy);
  return 0;
}
