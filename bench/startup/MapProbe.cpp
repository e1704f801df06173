// Starts a program and prints, in milliseconds, how long it took until it mapped its first top-level
// window on the X display (DISPLAY), and the processor time its threads had used by then (from
// /proc/PID/task/*/schedstat; -1 where that is not offered); then ends the program. Exit status 1 when the
// program ended or mapped no window within the time given.
//
//   sendaro_map_probe [-t SECONDS] PROGRAM [ARG...]
#include <dirent.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static double NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Processor time of all threads of the process so far, in milliseconds.
static double CpuMs(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* dir = opendir(path);
  if (!dir) return -1;
  double ns = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    char stat[128 + sizeof e->d_name];
    snprintf(stat, sizeof stat, "%s/%s/schedstat", path, e->d_name);
    if (FILE* f = fopen(stat, "r")) {
      unsigned long long run = 0;
      if (fscanf(f, "%llu", &run) == 1) ns += double(run);
      fclose(f);
    }
  }
  closedir(dir);
  return ns / 1e6;
}

static void EndChild(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

int main(int argc, char** argv) {
  double limitMs = 30000;
  int first = 1;
  if (argc > 2 && strcmp(argv[1], "-t") == 0) {
    limitMs = std::atof(argv[2]) * 1000;
    first = 3;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: %s [-t SECONDS] PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  // A server under load now and then refuses a connection: it is asked again.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  for (int tries = 1; xcb_connection_has_error(c) && tries < 20; ++tries) {
    xcb_disconnect(c);
    usleep(50000);
    c = xcb_connect(nullptr, nullptr);
  }
  if (const int error = xcb_connection_has_error(c)) {
    fprintf(stderr, "no X display (xcb error %d)\n", error);
    return 2;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_void_cookie_t ck = xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  if (xcb_generic_error_t* err = xcb_request_check(c, ck)) {
    free(err);
    fprintf(stderr, "cannot watch the root window\n");
    return 2;
  }
  const double started = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    close(xcb_get_file_descriptor(c));
    execvp(argv[first], argv + first);
    _exit(127);
  }
  pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
  while (NowMs() - started < limitMs) {
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      const int type = ev->response_type & 0x7F;
      if (type == XCB_MAP_NOTIFY && !(reinterpret_cast<xcb_map_notify_event_t*>(ev))->override_redirect) {
        const double at = NowMs();
        free(ev);
        printf("%.1f %.1f\n", at - started, CpuMs(pid));
        fflush(stdout);
        EndChild(pid);
        return 0;
      }
      free(ev);
    }
    if (xcb_connection_has_error(c)) break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      fprintf(stderr, "%s ended without a window\n", argv[first]);
      return 1;
    }
    poll(&pfd, 1, 20);
  }
  fprintf(stderr, "%s mapped no window in time\n", argv[first]);
  EndChild(pid);
  return 1;
}
