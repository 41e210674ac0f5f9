/* Presses keys in KWin's Wayland session through its fake input protocol, as a keyboard would:
 *     kwin_keys KEY...     e.g. kwin_keys alt+i Right Return
 * A KEY is a name below, or names joined by '+' (held together, released in reverse). KWin
 * delivers the keys to the surface that has the keyboard focus. Exit status 0, or 1 when the
 * compositor offers no fake input or a name is unknown. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake_input;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

/* Linux input event codes (linux/input-event-codes.h). */
static const struct
{
    const char* name;
    uint32_t code;
} keys[] = {
    {"Escape", 1}, {"Tab", 15},    {"i", 23},     {"o", 24},   {"Return", 28}, {"ctrl", 29},
    {"x", 45},     {"n", 49},      {"shift", 42}, {"alt", 56}, {"space", 57},  {"Up", 103},
    {"Left", 105}, {"Right", 106}, {"Down", 108}, {"q", 16},
};

static int code_of(const char* name, uint32_t* code)
{
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        if (strcmp(keys[i].name, name) == 0) {
            *code = keys[i].code;
            return 1;
        }
    return 0;
}

static void pause_ms(long ms)
{
    struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&delay, NULL);
}

static void key(struct wl_display* display, uint32_t code, uint32_t pressed)
{
    org_kde_kwin_fake_input_keyboard_key(fake_input, code, pressed);
    wl_display_roundtrip(display);
    pause_ms(30);
}

int main(int argc, char** argv)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_keys: cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "kwin_keys: the compositor offers no org_kde_kwin_fake_input 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "canterly tests", "to press keys");
    for (int i = 1; i < argc; ++i) {
        uint32_t held[4];
        int count = 0;
        char* chord = strdup(argv[i]);
        for (char* name = strtok(chord, "+"); name; name = strtok(NULL, "+")) {
            if (count == 4 || !code_of(name, &held[count])) {
                fprintf(stderr, "kwin_keys: unknown key '%s'\n", name);
                free(chord);
                return 1;
            }
            ++count;
        }
        free(chord);
        for (int k = 0; k < count; ++k)
            key(display, held[k], 1);
        for (int k = count - 1; k >= 0; --k)
            key(display, held[k], 0);
        pause_ms(60);
    }
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
