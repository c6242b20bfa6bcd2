// A launcher as users have one on Wayland (a terminal, a run dialog): a
// small window of its own that has the keyboard; at the user's key press it
// asks the compositor for an activation token for that press and starts
// PROGRAM with it in XDG_ACTIVATION_TOKEN, as launchers do. Compositors
// honour only tokens they issued for a user's action, so the tests of the
// hand-over to a running copy need a launcher's real one.
//
//   zentora-test-launcher APP_ID PROGRAM [ARGUMENT...]
//
// Prints "token T" once it has the token and "exited N" when PROGRAM ends,
// and stays (its window mapped, as a terminal stays) until its standard
// input closes. Ends with 3 when the compositor lets it in nowhere.

#define _GNU_SOURCE
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <errno.h>
#include <poll.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

enum { kWidth = 160, kHeight = 100 };

struct launcher {
    struct wl_display *display;
    struct wl_compositor *compositor;
    struct wl_shm *shm;
    struct wl_seat *seat;
    struct wl_keyboard *keyboard;
    struct xdg_wm_base *shell;
    struct xdg_activation_v1 *activation;
    struct wl_surface *surface;
    bool configured;
    bool pressed; // the user's key press in this window
    uint32_t serial; // of that press
    char *token;
};

// ---------------------------------------------------------------- keyboard

static void keymap(void *data, struct wl_keyboard *k, uint32_t format, int32_t fd, uint32_t size)
{
    (void)data, (void)k, (void)format, (void)size;
    close(fd);
}

static void enter(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s,
                  struct wl_array *keys)
{
    (void)data, (void)k, (void)serial, (void)s, (void)keys;
}

static void leave(void *data, struct wl_keyboard *k, uint32_t serial, struct wl_surface *s)
{
    (void)data, (void)k, (void)serial, (void)s;
}

static void key(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t time, uint32_t code,
                uint32_t state)
{
    (void)k, (void)time, (void)code;
    struct launcher *l = data;
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED && !l->pressed) {
        l->pressed = true;
        l->serial = serial;
    }
}

static void modifiers(void *data, struct wl_keyboard *k, uint32_t serial, uint32_t depressed,
                      uint32_t latched, uint32_t locked, uint32_t group)
{
    (void)data, (void)k, (void)serial, (void)depressed, (void)latched, (void)locked, (void)group;
}

static void repeatInfo(void *data, struct wl_keyboard *k, int32_t rate, int32_t delay)
{
    (void)data, (void)k, (void)rate, (void)delay;
}

static const struct wl_keyboard_listener keyboardListener
    = {keymap, enter, leave, key, modifiers, repeatInfo};

// A keyboard comes and goes with the seat's devices (a virtual one while
// keys are typed).
static void capabilities(void *data, struct wl_seat *seat, uint32_t caps)
{
    struct launcher *l = data;
    const bool has = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (has && !l->keyboard) {
        l->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(l->keyboard, &keyboardListener, l);
    } else if (!has && l->keyboard) {
        wl_keyboard_release(l->keyboard);
        l->keyboard = NULL;
    }
}

static void seatName(void *data, struct wl_seat *seat, const char *name)
{
    (void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener seatListener = {capabilities, seatName};

// ------------------------------------------------------------------ window

static void ping(void *data, struct xdg_wm_base *shell, uint32_t serial)
{
    (void)data;
    xdg_wm_base_pong(shell, serial);
}

static const struct xdg_wm_base_listener shellListener = {ping};

static void surfaceConfigure(void *data, struct xdg_surface *s, uint32_t serial)
{
    struct launcher *l = data;
    xdg_surface_ack_configure(s, serial);
    l->configured = true;
}

static const struct xdg_surface_listener surfaceListener = {surfaceConfigure};

static void toplevelConfigure(void *data, struct xdg_toplevel *t, int32_t w, int32_t h,
                              struct wl_array *states)
{
    (void)data, (void)t, (void)w, (void)h, (void)states;
}

static void toplevelClose(void *data, struct xdg_toplevel *t)
{
    (void)data, (void)t;
}

// Bound at version 1: the later events never come.
static const struct xdg_toplevel_listener toplevelListener
    = {.configure = toplevelConfigure, .close = toplevelClose};

static void global(void *data, struct wl_registry *r, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)version;
    struct launcher *l = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        l->compositor = wl_registry_bind(r, name, &wl_compositor_interface, 1);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        l->shm = wl_registry_bind(r, name, &wl_shm_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !l->seat) {
        l->seat = wl_registry_bind(r, name, &wl_seat_interface, version < 5 ? version : 5);
        wl_seat_add_listener(l->seat, &seatListener, l);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        l->shell = wl_registry_bind(r, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(l->shell, &shellListener, l);
    } else if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        l->activation = wl_registry_bind(r, name, &xdg_activation_v1_interface, 1);
}

static void globalRemove(void *data, struct wl_registry *r, uint32_t name)
{
    (void)data, (void)r, (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

// One grey frame, so that the compositor maps the window.
static bool attachFrame(struct launcher *l)
{
    const int stride = kWidth * 4;
    const int size = stride * kHeight;
    const int fd = memfd_create("zentora-test-launcher", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0)
        return false;
    void *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    memset(pixels, 0x80, size);
    munmap(pixels, size);
    struct wl_shm_pool *pool = wl_shm_create_pool(l->shm, fd, size);
    struct wl_buffer *buffer
        = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(l->surface, buffer, 0, 0);
    wl_surface_damage(l->surface, 0, 0, kWidth, kHeight);
    wl_surface_commit(l->surface);
    return true;
}

static bool showWindow(struct launcher *l)
{
    l->surface = wl_compositor_create_surface(l->compositor);
    struct xdg_surface *xs = xdg_wm_base_get_xdg_surface(l->shell, l->surface);
    xdg_surface_add_listener(xs, &surfaceListener, l);
    struct xdg_toplevel *top = xdg_surface_get_toplevel(xs);
    xdg_toplevel_add_listener(top, &toplevelListener, l);
    xdg_toplevel_set_title(top, "zentora-test-launcher");
    xdg_toplevel_set_app_id(top, "zentora-test-launcher");
    wl_surface_commit(l->surface);
    while (!l->configured) {
        if (wl_display_dispatch(l->display) < 0)
            return false;
    }
    return attachFrame(l);
}

// ------------------------------------------------------------------ token

static void tokenDone(void *data, struct xdg_activation_token_v1 *t, const char *token)
{
    (void)t;
    struct launcher *l = data;
    l->token = strdup(token);
}

static const struct xdg_activation_token_v1_listener tokenListener = {tokenDone};

// The token for the user's press, as a launcher asks for it: the seat and
// the press's serial, the window that had it, the program's app id.
static bool requestToken(struct launcher *l, const char *appId)
{
    struct xdg_activation_token_v1 *t = xdg_activation_v1_get_activation_token(l->activation);
    xdg_activation_token_v1_add_listener(t, &tokenListener, l);
    xdg_activation_token_v1_set_serial(t, l->serial, l->seat);
    xdg_activation_token_v1_set_surface(t, l->surface);
    xdg_activation_token_v1_set_app_id(t, appId);
    xdg_activation_token_v1_commit(t);
    while (!l->token) {
        if (wl_display_dispatch(l->display) < 0)
            return false;
    }
    xdg_activation_token_v1_destroy(t);
    return true;
}

// Waits up to `ms` for the display's events and, with `ended`, for the end
// of standard input (then *ended); false when the connection broke.
static bool pump(struct launcher *l, int ms, bool *ended)
{
    wl_display_flush(l->display);
    struct pollfd fds[2] = {{wl_display_get_fd(l->display), POLLIN, 0}, {0, POLLIN, 0}};
    const int n = poll(fds, ended ? 2 : 1, ms);
    if (n < 0)
        return errno == EINTR;
    if (fds[0].revents & POLLIN) {
        if (wl_display_dispatch(l->display) < 0)
            return false;
    } else if (wl_display_dispatch_pending(l->display) < 0)
        return false;
    if (ended && (fds[1].revents & (POLLIN | POLLHUP))) {
        char buffer[64];
        if (read(0, buffer, sizeof buffer) <= 0)
            *ended = true;
    }
    return true;
}

static pid_t launch(char **argv, const char *token)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_ACTIVATION_TOKEN", token, 1);
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s APP_ID PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    struct launcher l = {0};
    l.display = wl_display_connect(NULL);
    if (!l.display) {
        fprintf(stderr, "no Wayland display\n");
        return 3;
    }
    wl_registry_add_listener(wl_display_get_registry(l.display), &registryListener, &l);
    wl_display_roundtrip(l.display);
    if (!l.compositor || !l.shm || !l.seat || !l.shell || !l.activation) {
        fprintf(stderr, "the compositor lacks a global this needs (xdg_activation_v1?)\n");
        return 3;
    }
    if (!showWindow(&l))
        return 3;
    while (!l.pressed) {
        if (!pump(&l, 1000, NULL))
            return 3;
    }
    if (!requestToken(&l, argv[1]))
        return 3;
    printf("token %s\n", l.token);
    fflush(stdout);
    const pid_t child = launch(argv + 2, l.token);
    int status = 0;
    bool ended = false;
    bool running = child > 0;
    if (!running) {
        printf("exited -1\n");
        fflush(stdout);
    }
    while (!ended) {
        if (!pump(&l, 100, &ended))
            break;
        if (running && waitpid(child, &status, WNOHANG) == child) {
            running = false;
            printf("exited %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            fflush(stdout);
        }
    }
    wl_display_disconnect(l.display);
    return 0;
}
