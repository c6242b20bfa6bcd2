// Times one start of a windowed program from outside, the way a user sees it:
// from the moment the process is started until its top-level window with the
// given title is mapped and viewable on the X server ($DISPLAY), and until
// the program has first drawn into it (the DAMAGE extension's first report
// for the window after its mapping). Then it types one key into the window
// (a list's type-ahead), waits until the program has gone idle, ends it and
// takes its whole life's peak resident memory from the kernel.
//
//   bench_startup TITLE -- PROGRAM [ARGS...]
//
// Prints one line: "<ms to mapped> <ms to first paint> <peak kB>". Exit code
// 0 on success, 1 when the window did not appear or was not drawn within
// 30 s or the program ended first.

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
};

std::string windowName(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::string name;
    if (r)
        name.assign(static_cast<const char *>(xcb_get_property_value(r)),
                    size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return name;
}

bool viewable(xcb_connection_t *c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t *r
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool ok = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return ok;
}

// User and system time the process has used so far, in clock ticks.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Fields after the name: state is the 3rd, utime the 14th, stime the 15th.
    const char *p = line.c_str() + close + 2;
    long long utime = 0, stime = 0;
    for (int field = 3; field <= 15 && *p; ++field) {
        if (field == 14)
            utime = std::strtoll(p, nullptr, 10);
        if (field == 15)
            stime = std::strtoll(p, nullptr, 10);
        p = std::strchr(p, ' ');
        if (!p)
            break;
        ++p;
    }
    return utime + stime;
}

// Until the process has used no processor time for a while (its work after
// the first paint is done), at most `limit`.
void waitUntilIdle(pid_t pid, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    long long last = cpuTicks(pid);
    int quiet = 0;
    while (quiet < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long now = cpuTicks(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

// One key press and release, given the window the keyboard's focus.
void typeKey(xcb_connection_t *c, xcb_window_t window)
{
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_get_keyboard_mapping_reply_t *r = xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(c, setup->min_keycode,
                                 uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (!r)
        return;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
    const int n = xcb_get_keyboard_mapping_keysyms_length(r);
    xcb_keycode_t code = 0;
    for (int i = 0; i < n && !code; i += r->keysyms_per_keycode)
        if (syms[i] == 'a')
            code = xcb_keycode_t(setup->min_keycode + i / r->keysyms_per_keycode);
    std::free(r);
    if (!code)
        return;
    xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Ends the process and gives its peak resident memory in kB.
long endChild(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: bench_startup TITLE -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string title = argv[1];

    Connection x;
    if (xcb_connection_has_error(x.c)) {
        std::fprintf(stderr, "bench_startup: cannot open the display\n");
        return 2;
    }
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(x.c, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "bench_startup: the X server has no DAMAGE extension\n");
        return 2;
    }
    std::free(xcb_damage_query_version_reply(
        x.c, xcb_damage_query_version(x.c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    const Clock::time_point deadline = start + std::chrono::seconds(30);
    pollfd pfd{xcb_get_file_descriptor(x.c), POLLIN, 0};
    xcb_window_t window = 0;
    Clock::time_point shown;
    Clock::time_point painted;
    bool drawn = false;
    while (!drawn && Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "bench_startup: %s ended before showing a window\n", argv[3]);
            return 1;
        }
        while (xcb_generic_event_t *e = xcb_poll_for_event(x.c)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                // Watched from its creation, before it can be drawn into.
                const auto *create = reinterpret_cast<xcb_create_notify_event_t *>(e);
                if (create->parent == root && !create->override_redirect)
                    xcb_damage_create(x.c, xcb_generate_id(x.c), create->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            } else if (type == XCB_MAP_NOTIFY && !window) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (!map->override_redirect && windowName(x.c, map->window) == title
                    && viewable(x.c, map->window)) {
                    shown = Clock::now();
                    window = map->window;
                }
            } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY && window) {
                const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(e);
                if (notify->drawable == window && !drawn) {
                    painted = Clock::now();
                    drawn = true;
                }
            }
            std::free(e);
        }
        xcb_flush(x.c);
        if (!drawn)
            poll(&pfd, 1, 20);
    }
    if (!drawn) {
        std::fprintf(stderr, "bench_startup: no window \"%s\" drawn within 30 s\n", title.c_str());
        endChild(pid);
        return 1;
    }

    // The rest of a short life: what the program does once it is up, and
    // the first typed key.
    waitUntilIdle(pid, std::chrono::seconds(20));
    typeKey(x.c, window);
    waitUntilIdle(pid, std::chrono::seconds(20));
    const long peak = endChild(pid);

    const auto ms = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - start).count();
    };
    std::printf("%.1f %.1f %ld\n", ms(shown), ms(painted), peak);
    return 0;
}
