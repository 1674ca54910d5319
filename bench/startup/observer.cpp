// Starts a program and watches it from outside, on the X display: the time from exec to its
// window being mapped, to that window showing a painted page (more than a few pixels apart
// from its one background colour), and then the memory of the program's processes (PSS of
// the process and all its descendants).
//
//   startup_observer TITLE SETTLE_MS -- PROGRAM [ARGS...]
//
// Prints one line: shown_ms=<n> painted_ms=<n> pss_kib=<n> processes=<n>, then the PSS split
// by process: ui_kib=<n> (the program itself) web_kib=<n> network_kib=<n> other_kib=<n>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(60);

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool HasTitle(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || !name) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

// Waits for a MapNotify of a top-level window named `title`; 0 on timeout.
Window WaitForMap(Display* display, const std::string& title, Clock::time_point start) {
  const int fd = ConnectionNumber(display);
  while (Clock::now() - start < kTimeout) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && HasTitle(display, event.xmap.window, title)) {
        return event.xmap.window;
      }
    }
    fd_set read;
    FD_ZERO(&read);
    FD_SET(fd, &read);
    timeval wait{0, 2000};
    select(fd + 1, &read, nullptr, nullptr, &wait);
  }
  return 0;
}

// Whether the window shows something: more than a few of its pixels (every other one in each
// direction is looked at) differ from the colour most of them have. A single odd pixel is not
// a page: a window can show one in a corner while the web view is still blank.
bool ShowsSomething(XImage* image) {
  constexpr int kFewest = 64;
  // The colour of most pixels, if one colour has most (majority vote); a page has none.
  unsigned long common = 0;
  int lead = 0;
  for (int y = 0; y < image->height; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      const unsigned long pixel = XGetPixel(image, x, y);
      if (lead == 0) common = pixel;
      lead += pixel == common ? 1 : -1;
    }
  }
  int others = 0;
  for (int y = 0; y < image->height; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      if (XGetPixel(image, x, y) != common && ++others >= kFewest) return true;
    }
  }
  return false;
}

// Polls the window's pixels until it shows something.
bool WaitForPaint(Display* display, Window window, Clock::time_point start) {
  XWindowAttributes attributes;
  while (Clock::now() - start < kTimeout) {
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
      XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                                AllPlanes, ZPixmap);
      if (image) {
        const bool something = ShowsSomething(image);
        XDestroyImage(image);
        if (something) return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

std::map<int, int> ParentsOfAllProcesses() {
  std::map<int, int> parents;
  DIR* proc = opendir("/proc");
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int parent;
    if (rest >> state >> parent) parents[pid] = parent;
  }
  closedir(proc);
  return parents;
}

std::set<int> ProcessTree(int root) {
  const std::map<int, int> parents = ParentsOfAllProcesses();
  std::set<int> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (tree.count(parent) && tree.insert(pid).second) grew = true;
    }
  }
  return tree;
}

long PssKib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:" && rollup >> value) return value;
    rollup.ignore(1 << 20, '\n');
  }
  return 0;
}

// The share a process has in the sum: the program itself, WebKit's web or network process
// (a process name is cut to 15 characters: WebKitWebProces, WebKitNetworkPr).
std::string RoleOf(int pid, int program) {
  if (pid == program) return "ui";
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  if (name.find("WebKitWeb") != std::string::npos) return "web";
  if (name.find("WebKitNetwork") != std::string::npos) return "network";
  return "other";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s TITLE SETTLE_MS -- PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[1];
  const int settleMs = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  const Window window = WaitForMap(display, title, start);
  const double shown = MillisecondsSince(start);
  const bool painted = window && WaitForPaint(display, window, start);
  const double paintedAt = MillisecondsSince(start);

  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  long pss = 0;
  std::map<std::string, long> shares{{"ui", 0}, {"web", 0}, {"network", 0}, {"other", 0}};
  const std::set<int> tree = ProcessTree(child);
  for (int pid : tree) {
    const long kib = PssKib(pid);
    pss += kib;
    shares[RoleOf(pid, child)] += kib;
  }

  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  if (!window || !painted) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), window ? "never painted" : "never shown");
    return 1;
  }
  std::printf("shown_ms=%.0f painted_ms=%.0f pss_kib=%ld processes=%zu ui_kib=%ld web_kib=%ld "
              "network_kib=%ld other_kib=%ld\n",
              shown, paintedAt, pss, tree.size(), shares["ui"], shares["web"], shares["network"],
              shares["other"]);
  return 0;
}
