/*
 * xprobe: watches an X server for the benchmarks, as any other X client could.
 *
 *   xprobe wait-map TITLE TIMEOUT_MS
 *       Prints "ready" once it listens, then waits until a top-level window titled TITLE is
 *       viewable (or already is) and prints "<realtime ns> <window id>". With no window
 *       manager the program's top-level windows are the root window's children. Exit 2 on
 *       timeout.
 *   xprobe wait-gone WINDOW TIMEOUT_MS
 *       Waits until the window is unmapped or destroyed. Exit 2 on timeout.
 *   xprobe watch TITLE...
 *       Prints "ready", then one line per event until killed or the display closes:
 *         M <ns> <window> <override-redirect 0|1> <title>   a top-level window was mapped
 *         U <ns> <window>                                  a top-level window was unmapped
 *         D <ns> <window> <x> <y> <width> <height>         something was drawn into a window
 *                                                          titled one of TITLE...
 *       Drawing is seen through the DAMAGE extension, one line per drawing request.
 *
 * Times are CLOCK_REALTIME nanoseconds taken when the event is read, the same clock as bash's
 * $EPOCHREALTIME. Only libxcb is needed; the few DAMAGE requests are encoded here.
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

static xcb_connection_t* conn;
static xcb_window_t root;
static xcb_atom_t net_wm_name, utf8_string;

static long long now_ns(int clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static xcb_atom_t intern(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

/* The window's title: _NET_WM_NAME, else WM_NAME; empty when it has none. */
static void title_of(xcb_window_t window, char* out, size_t size)
{
    const xcb_atom_t names[2] = {net_wm_name, XCB_ATOM_WM_NAME};
    const xcb_atom_t types[2] = {utf8_string, XCB_ATOM_STRING};
    out[0] = '\0';
    for (int i = 0; i < 2; ++i) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, names[i], types[i], 0, 256), NULL);
        if (!reply)
            continue;
        int length = xcb_get_property_value_length(reply);
        if (length > 0) {
            size_t n = (size_t)length < size - 1 ? (size_t)length : size - 1;
            memcpy(out, xcb_get_property_value(reply), n);
            out[n] = '\0';
            free(reply);
            return;
        }
        free(reply);
    }
}

static int viewable(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), NULL);
    int result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return result;
}

/* Listens to the root window's children being mapped and unmapped, then asks for those there
 * already: a window mapped in between is either in the answer or reported, and once the answer
 * is there the server is known to report. NULL when the server gives no answer. */
static xcb_query_tree_reply_t* listen_and_look(void)
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn);
    return xcb_query_tree_reply(conn, xcb_query_tree(conn, root), NULL);
}

/* Calls visit with each window of the tree (may be NULL) and its title until one call returns
 * nonzero, and returns that; 0 when none did. Frees the tree. */
static int for_each_window(xcb_query_tree_reply_t* tree,
                           int (*visit)(xcb_window_t window, const char* title,
                                        const void* context),
                           const void* context)
{
    if (!tree)
        return 0;
    char name[512];
    int result = 0;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; !result && i < xcb_query_tree_children_length(tree); ++i) {
        title_of(children[i], name, sizeof name);
        result = visit(children[i], name, context);
    }
    free(tree);
    return result;
}

/* The next event, or NULL once deadline_ns (CLOCK_MONOTONIC; negative: none) has passed or the
 * display closed. */
static xcb_generic_event_t* next_event(long long deadline_ns)
{
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(conn);
        if (event)
            return event;
        if (xcb_connection_has_error(conn))
            return NULL;
        int wait_ms = -1;
        if (deadline_ns >= 0) {
            long long left = deadline_ns - now_ns(CLOCK_MONOTONIC);
            if (left <= 0)
                return NULL;
            wait_ms = (int)(left / 1000000) + 1;
        }
        struct pollfd fd = {xcb_get_file_descriptor(conn), POLLIN, 0};
        if (poll(&fd, 1, wait_ms) < 0 && errno != EINTR)
            return NULL;
    }
}

static long long deadline_after(const char* timeout_ms)
{
    return now_ns(CLOCK_MONOTONIC) + atoll(timeout_ms) * 1000000LL;
}

/* Prints the window if it is viewable and titled title; returns whether it did. */
static int report_if_viewable(xcb_window_t window, const char* name, const void* title)
{
    if (strcmp(name, title) != 0 || !viewable(window))
        return 0;
    printf("%lld %u\n", now_ns(CLOCK_REALTIME), window);
    return 1;
}

static int wait_map(const char* title, const char* timeout_ms)
{
    const long long deadline = deadline_after(timeout_ms);
    char name[512];
    xcb_query_tree_reply_t* tree = listen_and_look();
    printf("ready\n");
    fflush(stdout);
    if (for_each_window(tree, report_if_viewable, title))
        return 0;
    for (;;) {
        xcb_generic_event_t* event = next_event(deadline);
        if (!event)
            return 2;
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const long long at = now_ns(CLOCK_REALTIME);
            xcb_window_t window = ((xcb_map_notify_event_t*)event)->window;
            title_of(window, name, sizeof name);
            if (strcmp(name, title) == 0) {
                printf("%lld %u\n", at, window);
                free(event);
                return 0;
            }
        }
        free(event);
    }
}

static int wait_gone(const char* window_text, const char* timeout_ms)
{
    const long long deadline = deadline_after(timeout_ms);
    const xcb_window_t window = (xcb_window_t)strtoul(window_text, NULL, 0);
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(conn, window, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(conn, cookie);
    if (error) { /* no such window any more */
        free(error);
        return 0;
    }
    if (!viewable(window))
        return 0;
    for (;;) {
        xcb_generic_event_t* event = next_event(deadline);
        if (!event)
            return 2;
        const int type = event->response_type & 0x7f;
        free(event);
        if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY)
            return 0;
    }
}

/* The DAMAGE extension, version 1.1, by hand. */
static xcb_extension_t damage_extension = {"DAMAGE", 0};
enum { damage_query_version = 0, damage_create = 1, damage_raw_rectangles = 0 };
static uint8_t damage_first_event;

/* Sends one DAMAGE request of size bytes whose header's minor opcode is minor; xcb fills in the
 * major opcode and the length. Returns its sequence number, to wait for the reply with when it
 * has one. */
static unsigned int send_damage(void* request, size_t size, uint8_t minor, int has_reply)
{
    /* xcb_send_request uses the two parts before the ones it is given. */
    struct iovec parts[4];
    parts[2].iov_base = request;
    parts[2].iov_len = size;
    parts[3].iov_base = NULL;
    parts[3].iov_len = 0;
    const xcb_protocol_request_t protocol = {2, &damage_extension, minor, !has_reply};
    return xcb_send_request(conn, has_reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &protocol);
}

static int start_damage(void)
{
    const xcb_query_extension_reply_t* info = xcb_get_extension_data(conn, &damage_extension);
    if (!info || !info->present)
        return 0;
    damage_first_event = info->first_event;
    struct
    {
        uint8_t major, minor;
        uint16_t length;
        uint32_t client_major, client_minor;
    } request = {0, damage_query_version, 0, 1, 1};
    unsigned int sequence = send_damage(&request, sizeof request, damage_query_version, 1);
    xcb_generic_error_t* error = NULL;
    void* reply = xcb_wait_for_reply(conn, sequence, &error);
    free(error);
    if (!reply)
        return 0;
    free(reply);
    return 1;
}

static void watch_drawing(xcb_window_t window)
{
    struct
    {
        uint8_t major, minor;
        uint16_t length;
        uint32_t damage, drawable;
        uint8_t level, pad[3];
    } request = {0, damage_create, 0, xcb_generate_id(conn), window, damage_raw_rectangles, {0}};
    send_damage(&request, sizeof request, damage_create, 0);
    xcb_flush(conn);
}

#define max_watched 64
static xcb_window_t watched[max_watched];
static int watched_count;

struct titles
{
    int count;
    char** names;
};

static int wanted(const char* name, const struct titles* titles)
{
    for (int i = 0; i < titles->count; ++i)
        if (strcmp(name, titles->names[i]) == 0)
            return 1;
    return 0;
}

/* Watches the drawing into the window if its title is one of titles (a struct titles).
 * Returns 0, so that for_each_window goes on to the next window. */
static int maybe_watch(xcb_window_t window, const char* name, const void* titles)
{
    if (!wanted(name, titles))
        return 0;
    for (int i = 0; i < watched_count; ++i)
        if (watched[i] == window)
            return 0;
    if (watched_count < max_watched) {
        watched[watched_count++] = window;
        watch_drawing(window);
    }
    return 0;
}

static int watch(int count, char** names)
{
    if (!start_damage()) {
        fprintf(stderr, "xprobe: the X server has no DAMAGE extension\n");
        return 1;
    }
    const struct titles titles = {count, names};
    char name[512];
    for_each_window(listen_and_look(), maybe_watch, &titles);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        xcb_generic_event_t* event = next_event(-1);
        if (!event)
            return 0;
        const long long at = now_ns(CLOCK_REALTIME);
        const int type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const xcb_map_notify_event_t* map = (xcb_map_notify_event_t*)event;
            if (map->event == root) {
                title_of(map->window, name, sizeof name);
                printf("M %lld %u %d %s\n", at, map->window, map->override_redirect ? 1 : 0, name);
                maybe_watch(map->window, name, &titles);
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            const xcb_unmap_notify_event_t* unmap = (xcb_unmap_notify_event_t*)event;
            if (unmap->event == root)
                printf("U %lld %u\n", at, unmap->window);
        } else if (type == damage_first_event) {
            /* DamageNotify: type, level, sequence, drawable, damage, timestamp, area, geometry */
            const uint8_t* bytes = (const uint8_t*)event;
            uint32_t drawable;
            int16_t x, y;
            uint16_t width, height;
            memcpy(&drawable, bytes + 4, 4);
            memcpy(&x, bytes + 16, 2);
            memcpy(&y, bytes + 18, 2);
            memcpy(&width, bytes + 20, 2);
            memcpy(&height, bytes + 22, 2);
            printf("D %lld %u %d %d %u %u\n", at, drawable, x, y, width, height);
        }
        free(event);
        fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xprobe wait-map TITLE TIMEOUT_MS | wait-gone WINDOW TIMEOUT_MS | "
                        "watch TITLE...\n");
        return 64;
    }
    conn = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(conn)) {
        fprintf(stderr, "xprobe: cannot open the display\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    net_wm_name = intern("_NET_WM_NAME");
    utf8_string = intern("UTF8_STRING");

    int status = 64;
    if (strcmp(argv[1], "wait-map") == 0 && argc == 4)
        status = wait_map(argv[2], argv[3]);
    else if (strcmp(argv[1], "wait-gone") == 0 && argc == 4)
        status = wait_gone(argv[2], argv[3]);
    else if (strcmp(argv[1], "watch") == 0)
        status = watch(argc - 2, argv + 2);
    else
        fprintf(stderr, "xprobe: unknown command %s\n", argv[1]);
    fflush(stdout);
    xcb_disconnect(conn);
    return status;
}
