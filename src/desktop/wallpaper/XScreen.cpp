#include "desktop/wallpaper/XScreen.h"

#include "desktop/wallpaper/RootPixmap.h"
#include "desktop/wallpaper/Xcb.h"

#include <xcb/randr.h>

namespace zentora::wallpaper {

namespace {

using xcb::Reply;

QStringList randrOutputNames(xcb_connection_t *c, const xcb_screen_t *screen)
{
    QStringList names;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return names;
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, screen->root), nullptr));
    if (!resources)
        return names;
    const xcb_randr_output_t *outputs
        = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp));
    for (const auto &cookie : cookies) {
        Reply<xcb_randr_get_output_info_reply_t> info(
            xcb_randr_get_output_info_reply(c, cookie, nullptr));
        if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE)
            continue;
        names << QString::fromUtf8(
            reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
            xcb_randr_get_output_info_name_length(info.get()));
    }
    return names;
}

} // namespace

bool xDisplayAnswers(const QString &display, QDeadlineTimer deadline)
{
    return bool(xcb::connectTo(display, deadline));
}

XScreen askXScreen(const QString &display, QDeadlineTimer deadline)
{
    XScreen answer;
    const xcb::Display x = xcb::connectTo(display, deadline);
    if (x) {
        xcb_connection_t *c = x.connection();
        answer.size = QSize(x.screen()->width_in_pixels, x.screen()->height_in_pixels);
        answer.monitors = monitorsOf(c, x.screen()->root);
        answer.outputs = randrOutputNames(c, x.screen());
        // A round trip, so that a server that stopped on the way is told
        // from one without RandR.
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    answer.failure = x.failure();
    answer.timedOut = x.timedOut();
    return answer;
}

} // namespace zentora::wallpaper
