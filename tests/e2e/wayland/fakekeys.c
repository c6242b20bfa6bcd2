// Keys into the window that has the keyboard in kwin's Wayland session,
// through kwin's own fake input interface (kwin has no virtual keyboard
// protocol for wtype). kwin offers that interface only to a program whose
// desktop file names it in X-KDE-Wayland-Interfaces; the tests give this
// one such a file in the session's data folders.
//
//   zentora-test-keys CHORD...
//
// A chord is evdev key codes joined by '+' ("56+47": Alt held, V pressed),
// pressed in order and released in reverse. Ends with 3 when kwin does not
// offer the interface.

#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

enum { kMaxChord = 4, kReleased = 0, kPressed = 1 };

static struct org_kde_kwin_fake_input *fakeInput;

static void global(void *data, struct wl_registry *r, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fakeInput = wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, 4);
}

static void globalRemove(void *data, struct wl_registry *r, uint32_t name)
{
    (void)data, (void)r, (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

// Each key event on its own, a little apart, as a hand types: clients that
// read repeat or modifiers from timing see ordinary typing.
static void send(struct wl_display *display, unsigned code, unsigned state)
{
    org_kde_kwin_fake_input_keyboard_key(fakeInput, code, state);
    wl_display_roundtrip(display);
    const struct timespec pause = {0, 60 * 1000 * 1000};
    nanosleep(&pause, NULL);
}

// The codes of "A+B+…"; their number, 0 for a malformed chord.
static int parseChord(const char *text, unsigned codes[kMaxChord])
{
    int n = 0;
    const char *at = text;
    while (*at && n < kMaxChord) {
        char *end = NULL;
        const unsigned long code = strtoul(at, &end, 10);
        if (end == at || code == 0 || code > 767 || (*end && *end != '+'))
            return 0;
        codes[n++] = (unsigned)code;
        at = *end ? end + 1 : end;
    }
    return *at ? 0 : n;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s CHORD...\n", argv[0]);
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 3;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        fprintf(stderr, "kwin does not offer org_kde_kwin_fake_input to this program\n");
        return 3;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Zentora tests", "the tests' key presses");
    wl_display_roundtrip(display);
    for (int i = 1; i < argc; ++i) {
        unsigned codes[kMaxChord];
        const int n = parseChord(argv[i], codes);
        if (n == 0) {
            fprintf(stderr, "not a chord of key codes: %s\n", argv[i]);
            return 2;
        }
        for (int k = 0; k < n; ++k)
            send(display, codes[k], kPressed);
        for (int k = n - 1; k >= 0; --k)
            send(display, codes[k], kReleased);
    }
    wl_display_disconnect(display);
    return 0;
}
