/*
 * Answers questions about the X11 desktop over Qt's own XCB connection, sending one request at a
 * time and blocking on its reply. Each reply is held in a Reply so the memory XCB returns is
 * released with free on every return path. connection() gives null when there is no Qt GUI
 * application or it does not run on X11, and each public call checks that first.
 * visibleWindowsDownTo reads the root window's stacking list and turns each viewable window into
 * its outer rectangle. skipTaskbar and noMaximizeButton write window-manager state or hints, then
 * flush so the requests go out at once.
 */
#include "ui/X11Desktop.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace velmora::x11 {
namespace {

// XCB allocates replies with malloc and leaves freeing them to the caller, so a unique_ptr with
// this deleter frees them on early returns too.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// qGuiApp is null when no QGuiApplication exists, and nativeInterface gives null on platforms
// other than X11; either way the result is null and callers do nothing.
xcb_connection_t* connection()
{
    if (!qGuiApp) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The second argument, only_if_exists, is 0, so the server creates the atom when it is not yet
// known; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window)
{
    // The root comes from the window's geometry reply; a failed request, such as one for an
    // unknown window, gives XCB_WINDOW_NONE.
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

// A property of 32-bit items, or nothing when it is absent or of another type.
std::optional<std::vector<uint32_t>> property32(xcb_connection_t* c, xcb_window_t window,
                                                xcb_atom_t name, xcb_atom_t type)
{
    // Reads up to 65536 32-bit units from offset 0 and does not delete the property. An absent
    // property reports type NONE and fails the type test below.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type != type || reply->format != 32) {
        return std::nullopt;
    }
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so dividing by 4 gives the item count; for example, four
    // cardinals come back as 16 bytes and give 4 items.
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<QRect> frameRect(xcb_connection_t* c, xcb_window_t root, xcb_window_t window,
                               xcb_atom_t frameExtents)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // Only viewable windows count, that is, mapped with every ancestor mapped, so hidden clients
    // are left out of the list.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // The geometry's own x and y are relative to the parent window, so the window's origin is
    // translated into root coordinates to get its place on the screen.
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    QRect rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // _NET_FRAME_EXTENTS: left, right, top, bottom of the desktop's decoration.
    const auto extents = property32(c, window, frameExtents, XCB_ATOM_CARDINAL);
    if (extents && extents->size() == 4) {
        // Grows the client rectangle by the decoration. For example, a 200x100 client at (100, 50)
        // with extents {4, 4, 24, 4} becomes 208x128 at (96, 26).
        rect.adjust(-int((*extents)[0]), -int((*extents)[2]), int((*extents)[1]),
                    int((*extents)[3]));
    }
    return rect;
}

bool isMapped(xcb_connection_t* c, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // Any state other than unmapped counts, so a window that is mapped but not viewable still
    // takes the client-message path in skipTaskbar.
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

} // namespace

bool available()
{
    return connection() != nullptr;
}

std::optional<QList<QRect>> visibleWindowsDownTo(WId window)
{
    xcb_connection_t* c = connection();
    // A window id of 0 means the widget has no native window yet.
    if (!c || window == 0) {
        return std::nullopt;
    }
    const auto target = xcb_window_t(window);
    const xcb_window_t root = rootOf(c, target);
    if (root == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // Bottom to top, as the desktop publishes it.
    const auto stacking =
        property32(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!stacking) {
        return std::nullopt;
    }
    const xcb_atom_t frameExtents = atom(c, "_NET_FRAME_EXTENTS");
    QList<QRect> rects;
    // The reverse walk goes from top to bottom. Each rectangle is added before the target test, so
    // the target's own frame is included when it is viewable.
    for (auto it = stacking->rbegin(); it != stacking->rend(); ++it) {
        if (const auto rect = frameRect(c, root, *it, frameExtents)) {
            rects.append(*rect);
        }
        if (*it == target) {
            return rects;
        }
    }
    // The target never appeared in the stacking list.
    return std::nullopt;
}

void skipTaskbar(WId window)
{
    xcb_connection_t* c = connection();
    if (!c || window == 0) {
        return;
    }
    const auto target = xcb_window_t(window);
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(c, "_NET_WM_STATE_SKIP_PAGER");
    if (isMapped(c, target)) {
        // A mapped window asks the desktop (EWMH: a client message to the root window).
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = target;
        event.type = state;
        event.data.data32[0] = 1; // _NET_WM_STATE_ADD
        event.data.data32[1] = skipTaskbar;
        event.data.data32[2] = skipPager;
        event.data.data32[3] = 1; // source: a normal application
        // The event goes to the root window with the substructure masks, so the window manager
        // receives it.
        xcb_send_event(c, 0, rootOf(c, target),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        // A window about to be mapped carries the state itself; Qt keeps what it finds there.
        std::vector<uint32_t> atoms =
            property32(c, target, state, XCB_ATOM_ATOM).value_or(std::vector<uint32_t>{});
        // Existing state atoms are kept and each wanted atom is added once, so the replace below
        // does not drop state Qt set earlier.
        for (xcb_atom_t wanted : {skipTaskbar, skipPager}) {
            if (std::find(atoms.begin(), atoms.end(), wanted) == atoms.end()) {
                atoms.push_back(wanted);
            }
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, state, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
    }
    // Without the flush, the request could wait in XCB's buffer until Qt's next flush.
    xcb_flush(c);
}

void noMaximizeButton(WId window)
{
    xcb_connection_t* c = connection();
    if (!c || window == 0) {
        return;
    }
    enum : uint32_t
    {
        HintsFunctions = 1,
        HintsDecorations = 2,
        FuncResize = 2,
        FuncMove = 4,
        FuncMinimize = 8,
        FuncMaximize = 16,
        FuncClose = 32,
        DecorBorder = 2,
        DecorResizeHandle = 4,
        DecorTitle = 8,
        DecorMenu = 16,
        DecorMinimize = 32,
    };
    // flags, functions, decorations, input mode, status
    const uint32_t hints[5] = {
        HintsFunctions | HintsDecorations,
        FuncResize | FuncMove | FuncMinimize | FuncMaximize | FuncClose,
        DecorBorder | DecorResizeHandle | DecorTitle | DecorMenu | DecorMinimize,
        0,
        0,
    };
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    // By Motif convention the property's type is the hint atom itself: five 32-bit items in the
    // order given above.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), motif, motif, 32, 5, hints);
    xcb_flush(c);
}

} // namespace velmora::x11
