/* The floor under `zentora FILE.bmp` on a bare X server: a plain C program
 * with nothing but libc and XCB, reading the same 24-bit BMP and sending the
 * X server the same requests the program's root-window painter sends
 * (the look for a desktop window over the root, the pixmap, the tile or
 * the centred picture, the root pixmap properties, the background, the
 * read-back of the properties and one row), so that what
 * the program spends beyond it is what it costs to be that program.
 *
 *   bench_xroot centre|tile FILE.bmp
 *
 * Exit code 0 when the root shows the picture. Only bottom-up 24-bit BMPs
 * without compression, as bench_makebmp writes them, are read. */

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kChunkBytes = 1 << 18 };
static const uint32_t kBackground = 0x000000;

struct picture {
    unsigned char *bytes;
    const unsigned char *pixels; /* bottom row first */
    int width, height, stride;
};

static uint32_t le32(const unsigned char *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int readPicture(const char *path, struct picture *pic)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 54)
        return 0;
    pic->bytes = malloc((size_t)st.st_size);
    ssize_t got = 0;
    while (pic->bytes && got < st.st_size) {
        const ssize_t n = read(fd, pic->bytes + got, (size_t)(st.st_size - got));
        if (n <= 0)
            break;
        got += n;
    }
    close(fd);
    if (got != st.st_size || memcmp(pic->bytes, "BM", 2) != 0)
        return 0;
    const unsigned char *b = pic->bytes;
    pic->width = (int)le32(b + 18);
    pic->height = (int)le32(b + 22);
    if (b[28] != 24 || le32(b + 30) != 0 || pic->width <= 0 || pic->height <= 0)
        return 0;
    pic->stride = (pic->width * 3 + 3) & ~3;
    pic->pixels = b + le32(b + 10);
    return pic->pixels + (size_t)pic->stride * pic->height <= b + st.st_size;
}

/* Row y (top first) from x, as 0x00RRGGBB words. */
static void readRow(const struct picture *pic, int y, int x, int width, uint32_t *out)
{
    const unsigned char *p = pic->pixels + (size_t)(pic->height - 1 - y) * pic->stride + x * 3;
    for (int i = 0; i < width; ++i, p += 3)
        out[i] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

static void putPicture(xcb_connection_t *c, xcb_drawable_t target, xcb_gcontext_t gc, uint8_t depth,
                       const struct picture *pic, int srcX, int srcY, int dstX, int dstY, int width,
                       int height)
{
    int rows = kChunkBytes / (width * 4);
    if (rows < 1)
        rows = 1;
    if (rows > height)
        rows = height;
    uint32_t *buffer = malloc((size_t)rows * width * 4);
    for (int y = 0; y < height; y += rows) {
        const int n = rows < height - y ? rows : height - y;
        for (int i = 0; i < n; ++i)
            readRow(pic, srcY + y + i, srcX, width, buffer + (size_t)i * width);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, (uint16_t)width, (uint16_t)n,
                      (int16_t)dstX, (int16_t)(dstY + y), 0, depth, (uint32_t)(n * width * 4),
                      (const uint8_t *)buffer);
    }
    free(buffer);
}

static xcb_atom_t atom(xcb_connection_t *c, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, cookie, NULL);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static xcb_pixmap_t pixmapProperty(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, cookie, NULL);
    xcb_pixmap_t id = XCB_NONE;
    if (r && r->type == XCB_ATOM_PIXMAP && r->format == 32 && xcb_get_property_value_length(r) == 4)
        memcpy(&id, xcb_get_property_value(r), 4);
    free(r);
    return id;
}

static int roundTrip(xcb_connection_t *c)
{
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
    int ok = !xcb_connection_has_error(c);
    xcb_generic_event_t *e;
    while ((e = xcb_poll_for_event(c))) {
        if (e->response_type == 0 && ((xcb_generic_error_t *)e)->major_code != XCB_KILL_CLIENT)
            ok = 0;
        free(e);
    }
    return ok;
}

static xcb_atom_t existingAtom(xcb_connection_t *c, const char *name)
{
    return atom(c, xcb_intern_atom(c, 1, (uint16_t)strlen(name), name));
}

static int isDesktopWindow(xcb_connection_t *c, xcb_window_t w, xcb_atom_t type, xcb_atom_t desktop)
{
    xcb_get_property_reply_t *r
        = xcb_get_property_reply(c, xcb_get_property(c, 0, w, type, XCB_ATOM_ATOM, 0, 1024), NULL);
    int found = 0;
    if (r && r->type == XCB_ATOM_ATOM) {
        const xcb_atom_t *types = xcb_get_property_value(r);
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            found = found || types[i] == desktop;
    }
    free(r);
    if (found) {
        free(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), NULL));
        free(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), NULL));
    }
    return found;
}

/* The program's look for a desktop window over the root, request for
 * request: the root's children and theirs, each asked for its window type. */
static void lookForDesktopWindow(xcb_connection_t *c, xcb_window_t root)
{
    const xcb_atom_t type = existingAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = existingAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    if (type == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return;
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), NULL));
    free(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), NULL));
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), NULL);
    if (!tree)
        return;
    const xcb_window_t *tops = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
        if (isDesktopWindow(c, tops[i], type, desktop))
            break;
        free(xcb_get_geometry_reply(c, xcb_get_geometry(c, tops[i]), NULL));
        xcb_query_tree_reply_t *sub = xcb_query_tree_reply(c, xcb_query_tree(c, tops[i]), NULL);
        if (!sub)
            continue;
        const xcb_window_t *children = xcb_query_tree_children(sub);
        for (int k = 0; k < xcb_query_tree_children_length(sub); ++k)
            isDesktopWindow(c, children[k], type, desktop);
        free(sub);
    }
    free(tree);
}

/* Where a centred picture lands on one axis. */
static void centreSpan(int start, int span, int image, int *src, int *dst, int *length)
{
    if (image <= span) {
        *src = 0;
        *dst = start + (span - image) / 2;
        *length = image;
    } else {
        *src = (image - span) / 2;
        *dst = start;
        *length = span;
    }
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: bench_xroot centre|tile FILE.bmp\n");
        return 2;
    }
    const int tile = strcmp(argv[1], "tile") == 0;
    struct picture pic;
    if (!readPicture(argv[2], &pic))
        return 1;
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    const uint8_t depth = screen->root_depth;
    const uint16_t width = screen->width_in_pixels, height = screen->height_in_pixels;
    lookForDesktopWindow(c, root);

    xcb_prefetch_maximum_request_length(c);
    if (!tile)
        xcb_prefetch_extension_data(c, &xcb_randr_id);
    const xcb_intern_atom_cookie_t rootCookie = xcb_intern_atom(c, 0, 13, "_XROOTPMAP_ID");
    const xcb_intern_atom_cookie_t esetCookie = xcb_intern_atom(c, 0, 16, "ESETROOT_PMAP_ID");
    const xcb_intern_atom_cookie_t ownCookie = xcb_intern_atom(c, 0, 20, "_ZENTORA_ROOTPMAP_ID");
    const xcb_atom_t rootAtom = atom(c, rootCookie), esetAtom = atom(c, esetCookie);
    const xcb_atom_t ownAtom = atom(c, ownCookie);

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, root, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t gcValues[] = {kBackground, 0};
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    const xcb_rectangle_t whole = {0, 0, width, height};
    int checkX = 0, checkY = 0, checkWidth = 0, srcX = 0, srcY = 0;
    if (tile) {
        const int w = pic.width < width ? pic.width : width;
        const int h = pic.height < height ? pic.height : height;
        const xcb_pixmap_t part = xcb_generate_id(c);
        xcb_create_pixmap(c, depth, part, root, (uint16_t)w, (uint16_t)h);
        putPicture(c, part, gc, depth, &pic, 0, 0, 0, 0, w, h);
        const xcb_gcontext_t tileGc = xcb_generate_id(c);
        const uint32_t values[] = {XCB_FILL_STYLE_TILED, part, 0, 0};
        xcb_create_gc(c, tileGc, pixmap,
                      XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X
                          | XCB_GC_TILE_STIPPLE_ORIGIN_Y,
                      values);
        xcb_poly_fill_rectangle(c, pixmap, tileGc, 1, &whole);
        xcb_free_gc(c, tileGc);
        xcb_free_pixmap(c, part);
        checkWidth = w;
    } else {
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &whole);
        /* The monitors are asked for as the program asks; one blit for the
         * whole screen stands for them here. */
        const xcb_randr_query_version_cookie_t v = xcb_randr_query_version(c, 1, 5);
        const xcb_randr_get_monitors_cookie_t m = xcb_randr_get_monitors(c, root, 1);
        free(xcb_randr_query_version_reply(c, v, NULL));
        free(xcb_randr_get_monitors_reply(c, m, NULL));
        int sx, sy, dx, dy, w, h;
        centreSpan(0, width, pic.width, &sx, &dx, &w);
        centreSpan(0, height, pic.height, &sy, &dy, &h);
        putPicture(c, pixmap, gc, depth, &pic, sx, sy, dx, dy, w, h);
        checkX = dx;
        checkY = dy + h / 2;
        checkWidth = w;
        srcX = sx;
        srcY = sy + h / 2;
    }
    uint32_t *expected = malloc((size_t)checkWidth * 4);
    readRow(&pic, srcY, srcX, checkWidth, expected);
    xcb_free_gc(c, gc);
    const xcb_get_property_cookie_t oldRoot
        = xcb_get_property(c, 0, root, rootAtom, XCB_ATOM_PIXMAP, 0, 1);
    const xcb_get_property_cookie_t oldEset
        = xcb_get_property(c, 0, root, esetAtom, XCB_ATOM_PIXMAP, 0, 1);
    const xcb_get_property_cookie_t oldOwn
        = xcb_get_property(c, 0, root, ownAtom, XCB_ATOM_PIXMAP, 0, 1);
    if (!roundTrip(c))
        return 1;
    /* Only a pixmap this kind of program published is freed. */
    const xcb_pixmap_t old = pixmapProperty(c, oldRoot);
    const xcb_pixmap_t oldE = pixmapProperty(c, oldEset);
    const xcb_pixmap_t oldO = pixmapProperty(c, oldOwn);
    if (oldO != XCB_NONE && old == oldO && oldE == oldO)
        xcb_kill_client(c, oldO);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, rootAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, esetAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, ownAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    const xcb_get_property_cookie_t newRoot
        = xcb_get_property(c, 0, root, rootAtom, XCB_ATOM_PIXMAP, 0, 1);
    const xcb_get_property_cookie_t newEset
        = xcb_get_property(c, 0, root, esetAtom, XCB_ATOM_PIXMAP, 0, 1);
    const xcb_get_property_cookie_t newOwn
        = xcb_get_property(c, 0, root, ownAtom, XCB_ATOM_PIXMAP, 0, 1);
    const xcb_get_image_cookie_t row
        = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, (int16_t)checkX, (int16_t)checkY,
                        (uint16_t)checkWidth, 1, ~0u);
    if (!roundTrip(c))
        return 1;
    int ok = pixmapProperty(c, newRoot) == pixmap && pixmapProperty(c, newEset) == pixmap;
    pixmapProperty(c, newOwn);
    xcb_get_image_reply_t *image = xcb_get_image_reply(c, row, NULL);
    if (!image || xcb_get_image_data_length(image) < checkWidth * 4)
        ok = 0;
    else {
        const uint32_t *got = (const uint32_t *)xcb_get_image_data(image);
        for (int i = 0; i < checkWidth && ok; ++i)
            ok = (got[i] & 0xffffff) == expected[i];
    }
    free(image);
    free(expected);
    free(pic.bytes);
    xcb_disconnect(c);
    return ok ? 0 : 1;
}
