#include "desktop/wallpaper/RootPixmap.h"

#include "desktop/wallpaper/RootLayout.h"
#include "desktop/wallpaper/Xcb.h"

#include <QSysInfo>

#include <xcb/randr.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace zentora::wallpaper {

namespace {

using xcb::Reply;

// Rows go out in requests of this size: small enough that the buffer they are
// converted into stays in the cache and needs few fresh pages, large enough
// that the requests are few (256 KiB measured fastest here, 1 MiB and
// 128 KiB slower).
constexpr long long kChunkBytes = 1 << 18;

bool visualIsRgb(const xcb_screen_t *screen)
{
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                return v.data->red_mask == 0xff0000 && v.data->green_mask == 0x00ff00
                    && v.data->blue_mask == 0x0000ff;
            }
        }
    }
    return false;
}

// Sends part of the picture in requests of about kChunkBytes, converting the
// rows into one reused buffer.
void putPicture(xcb_connection_t *c, xcb_drawable_t target, xcb_gcontext_t gc, uint8_t depth,
                const Picture &picture, const Blit &blit)
{
    const long long maxRequest = (long long)(xcb_get_maximum_request_length(c)) * 4 - 64;
    const long long rowBytes = (long long)(blit.width) * 4;
    const int rows
        = std::min(rowsPerChunk(rowBytes, std::min(kChunkBytes, maxRequest)), blit.height);
    // Every word is written before it is sent: no need to clear it first.
    const std::unique_ptr<quint32[]> buffer(new quint32[size_t(rows) * blit.width]);
    for (int y = 0; y < blit.height; y += rows) {
        const int n = std::min(rows, blit.height - y);
        for (int i = 0; i < n; ++i)
            picture.readRow(blit.srcY + y + i, blit.srcX, blit.width,
                            buffer.get() + size_t(i) * blit.width);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, uint16_t(blit.width), uint16_t(n),
                      int16_t(blit.dstX), int16_t(blit.dstY + y), 0, depth, uint32_t(n * rowBytes),
                      reinterpret_cast<const uint8_t *>(buffer.get()));
    }
}

// Fills `drawn` with the picture tiled from the top-left corner, through a
// tile of the part of it a tiling ever shows.
void drawTiled(xcb_connection_t *c, const xcb_screen_t *screen, xcb_gcontext_t gc,
               const Picture &picture, DrawnPixmap &drawn)
{
    const uint16_t width = screen->width_in_pixels;
    const uint16_t height = screen->height_in_pixels;
    const uint8_t depth = screen->root_depth;
    const Rect part = tileSource(width, height, picture.width(), picture.height());
    const xcb_pixmap_t tile = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, tile, screen->root, uint16_t(part.width), uint16_t(part.height));
    putPicture(c, tile, gc, depth, picture, {0, 0, 0, 0, part.width, part.height});
    const xcb_gcontext_t tileGc = xcb_generate_id(c);
    const uint32_t tileValues[] = {XCB_FILL_STYLE_TILED, tile, 0, 0};
    xcb_create_gc(c, tileGc, drawn.pixmap,
                  XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X
                      | XCB_GC_TILE_STIPPLE_ORIGIN_Y,
                  tileValues);
    const xcb_rectangle_t whole = {0, 0, width, height};
    xcb_poly_fill_rectangle(c, drawn.pixmap, tileGc, 1, &whole);
    xcb_free_gc(c, tileGc);
    xcb_free_pixmap(c, tile);
    drawn.expected.resize(size_t(part.width));
    picture.readRow(0, 0, part.width, drawn.expected.data());
}

// Fills `drawn` with the background colour and, unless there is none, the
// picture centred on each monitor.
void drawCentred(xcb_connection_t *c, const xcb_screen_t *screen, xcb_gcontext_t gc,
                 const Picture *picture, DrawnPixmap &drawn)
{
    const uint16_t width = screen->width_in_pixels;
    const uint16_t height = screen->height_in_pixels;
    const xcb_rectangle_t whole = {0, 0, width, height};
    xcb_poly_fill_rectangle(c, drawn.pixmap, gc, 1, &whole);
    drawn.expected.assign(size_t(width), kBackgroundColour);
    if (!picture)
        return;
    const std::vector<Blit> blits = centredBlits(monitorsOf(c, screen->root), width, height,
                                                 picture->width(), picture->height());
    for (const Blit &blit : blits)
        putPicture(c, drawn.pixmap, gc, screen->root_depth, *picture, blit);
    if (blits.empty())
        return;
    const Blit &b = blits.front();
    drawn.checkY = b.dstY + b.height / 2;
    drawn.checkX = b.dstX;
    drawn.expected.resize(size_t(b.width));
    picture->readRow(b.srcY + b.height / 2, b.srcX, b.width, drawn.expected.data());
}

} // namespace

// Both requests go out together, saving a round trip.
std::vector<Rect> monitorsOf(xcb_connection_t *c, xcb_window_t root)
{
    std::vector<Rect> monitors;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return monitors;
    const auto versionCookie = xcb_randr_query_version(c, 1, 5);
    const auto monitorsCookie = xcb_randr_get_monitors(c, root, 1);
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, versionCookie, nullptr));
    Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, monitorsCookie, nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5) || !reply)
        return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        monitors.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
    }
    return monitors;
}

bool rootTakesPicturePixels(xcb_connection_t *c, const xcb_screen_t *screen)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (setup->image_byte_order
        != (littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return false;
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    bool formatOk = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth)
            formatOk = it.data->bits_per_pixel == 32;
    }
    return formatOk && visualIsRgb(screen);
}

DrawnPixmap drawRootPixmap(xcb_connection_t *c, const xcb_screen_t *screen, const Request &request)
{
    if (request.placement == Placement::Centred)
        xcb_prefetch_extension_data(c, &xcb_randr_id);
    DrawnPixmap drawn;
    drawn.pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, drawn.pixmap, screen->root, screen->width_in_pixels,
                      screen->height_in_pixels);
    const uint32_t background
        = screen->root_depth == 32 ? 0xff000000u | kBackgroundColour : kBackgroundColour;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t gcValues[] = {background, 0};
    xcb_create_gc(c, gc, drawn.pixmap, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    if (request.placement == Placement::Tiled)
        drawTiled(c, screen, gc, *request.picture, drawn);
    else
        drawCentred(c, screen, gc, request.placement == Placement::None ? nullptr : request.picture,
                    drawn);
    xcb_free_gc(c, gc);
    for (quint32 &p : drawn.expected)
        p &= 0xffffff;
    return drawn;
}

xcb_get_image_cookie_t askCheckedRow(xcb_connection_t *c, const DrawnPixmap &drawn)
{
    return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawn.pixmap, int16_t(drawn.checkX),
                         int16_t(drawn.checkY), uint16_t(drawn.expected.size()), 1, ~0u);
}

bool rowMatches(xcb_connection_t *c, xcb_get_image_cookie_t cookie, const DrawnPixmap &drawn)
{
    const size_t width = drawn.expected.size();
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, nullptr));
    if (!reply || size_t(xcb_get_image_data_length(reply.get())) < width * 4)
        return false;
    std::vector<quint32> row(width);
    std::memcpy(row.data(), xcb_get_image_data(reply.get()), width * 4);
    for (quint32 &p : row)
        p &= 0xffffff;
    return row == drawn.expected;
}

} // namespace zentora::wallpaper
