/*
 * Reads keyboard layouts through xkbcommon, either from a running X server or from layout names.
 * Creation does the fallible work: each factory step returns null on failure, which lets the
 * system factory move on to its next source, ending with the US table. A finished layout object
 * owns its keymap and, for the server, the connection. Both kinds of object translate keys through
 * the same helper, which takes a keymap and a layout group; they differ in where the group comes
 * from.
 */
#include "platform/KeyboardLayout/KeyboardLayout.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Platform {
namespace {

using PhysicalLayout = IKeyboardLayout::PhysicalLayout;

// The xkb deleters each drop one reference, so an object lives on while xkbcommon itself still
// refers to it. unique_ptr does not call a deleter for a null pointer.
struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
struct ConnectionDeleter {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using StatePtr = std::unique_ptr<xkb_state, StateDeleter>;
using ConnectionPtr = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// The character of a key in one layout group with no modifier held: a fresh state per question,
// so neither held nor locked modifiers of the user's session change the answer.
int characterOf(xkb_keymap* keymap, xkb_layout_index_t group, unsigned x11KeyCode, unsigned short& character)
{
    // Cleared first, so the caller gets 0 on failure and for characters that do not fit.
    character = 0;
    const StatePtr state(xkb_state_new(keymap));
    if (!state) {
        return -1;
    }
    // The three modifier masks stay 0 and the group goes in as the locked layout, the last
    // argument. With no depressed or latched layout beside it, it alone decides the effective
    // group.
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
    const uint32_t utf32 = xkb_state_key_get_utf32(state.get(), x11KeyCode);
    // A dead key has no character of its own (0); one beyond the basic plane would need two
    // UTF-16 units and is not a single key code unit.
    if (utf32 <= 0xFFFF && (utf32 < 0xD800 || utf32 > 0xDFFF)) {
        character = static_cast<unsigned short>(utf32);
    }
    return 0;
}

class NamedKeyboardLayout : public IKeyboardLayout {
public:
    NamedKeyboardLayout(ContextPtr context, KeymapPtr keymap, PhysicalLayout physical)
        : m_context(std::move(context)), m_keymap(std::move(keymap)), m_physical(physical)
    {
    }
    int translateKey(unsigned x11KeyCode, unsigned short& character) override
    {
        // Group 0 is the first layout in the keymap, so with a layout list such as "us,de" the
        // answers come from "us".
        return characterOf(m_keymap.get(), 0, x11KeyCode, character);
    }
    PhysicalLayout physicalLayout() override { return m_physical; }
    bool isCapsLockOn() override { return false; }

private:
    ContextPtr m_context;
    KeymapPtr m_keymap;
    PhysicalLayout m_physical;
};

// The X server's core keyboard. Its current group and lock state are asked on every call.
class X11KeyboardLayout : public IKeyboardLayout {
public:
    X11KeyboardLayout(ConnectionPtr connection, ContextPtr context, KeymapPtr keymap, int32_t device,
                      PhysicalLayout physical)
        : m_connection(std::move(connection)), m_context(std::move(context)), m_keymap(std::move(keymap)),
          m_device(device), m_physical(physical)
    {
    }
    int translateKey(unsigned x11KeyCode, unsigned short& character) override
    {
        // This state mirrors the server's keyboard at this moment and serves only to learn the
        // active group. The character is then looked up in a clean state, so a held Shift or a
        // locked Caps Lock does not turn 'a' into 'A'.
        const StatePtr live(xkb_x11_state_new_from_device(m_keymap.get(), m_connection.get(), m_device));
        if (!live) {
            character = 0;
            return -1;
        }
        const xkb_layout_index_t group = xkb_state_serialize_layout(live.get(), XKB_STATE_LAYOUT_EFFECTIVE);
        return characterOf(m_keymap.get(), group, x11KeyCode, character);
    }
    PhysicalLayout physicalLayout() override { return m_physical; }
    bool isCapsLockOn() override
    {
        const StatePtr live(xkb_x11_state_new_from_device(m_keymap.get(), m_connection.get(), m_device));
        // Only the locked part of the state counts, not a key merely held down. The query gives -1
        // when the keymap has no such modifier, and the comparison with 0 turns that into false,
        // as a failed state read also does.
        return live && xkb_state_mod_name_is_active(live.get(), XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
    }

private:
    ConnectionPtr m_connection;
    ContextPtr m_context;
    KeymapPtr m_keymap;
    int32_t m_device;
    PhysicalLayout m_physical;
};

// The keyboard model the server was set up with: the second name of _XKB_RULES_NAMES.
std::string serverModel(xcb_connection_t* connection)
{
    static const char name[] = "_XKB_RULES_NAMES";
    // The 1 asks for the atom only if it already exists; otherwise the reply carries XCB_ATOM_NONE
    // and the model stays empty. Replies are allocated by xcb and must be released with free.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (atom == nullptr) {
        return std::string();
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    std::string model;
    if (screen != nullptr && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 256), nullptr);
        if (property != nullptr) {
            const char* value = static_cast<const char*>(xcb_get_property_value(property));
            // Copied with its explicit length because the value holds several names separated by
            // NUL bytes; reading it as a C string would give just the first.
            const std::string names(value, static_cast<std::size_t>(xcb_get_property_value_length(property)));
            const std::size_t first = names.find('\0');
            if (first != std::string::npos) {
                // For "evdev\0pc105\0us\0" the first NUL is at 5 and the next at 11, so 5
                // characters from index 6 give "pc105". Without a second NUL the count becomes
                // huge and substr stops at the end of the text.
                model = names.substr(first + 1, names.find('\0', first + 1) - first - 1);
            }
            std::free(property);
        }
    }
    std::free(atom);
    return model;
}

std::shared_ptr<IKeyboardLayout> createServerLayout()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return nullptr;
    }
    // xcb_connect reports failure through an error state on the object it returns, not through
    // null, and such an object must still be disconnected, which the owner does on the early
    // return.
    ConnectionPtr connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        return nullptr;
    }
    // The extension has to be set up on this connection before the device and keymap calls below
    // can work; 1 means success.
    if (xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) != 1) {
        return nullptr;
    }
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
    ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (device == -1 || !context) {
        return nullptr;
    }
    KeymapPtr keymap(
        xkb_x11_keymap_new_from_device(context.get(), connection.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return nullptr;
    }
    // Must be worked out before the next statement, which moves the connection away.
    const PhysicalLayout physical = keyCodeLayoutOfModel(serverModel(connection.get()));
    return std::make_shared<X11KeyboardLayout>(std::move(connection), std::move(context), std::move(keymap), device,
                                               physical);
}

std::shared_ptr<IKeyboardLayout> compileNamed(const char* model, const char* layout, const char* variant,
                                              xkb_context_flags flags)
{
    ContextPtr context(xkb_context_new(flags));
    if (!context) {
        return nullptr;
    }
    // Fields left null, here also the rules and options, make xkbcommon use its defaults. Unless
    // the context flags forbid it, these come from the XKB_DEFAULT_ environment variables first.
    xkb_rule_names names{};
    names.model = model;
    names.layout = layout;
    names.variant = variant;
    KeymapPtr keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return nullptr;
    }
    // The compiled keymap does not tell its model, so the name is worked out again here, solely
    // for the physical type. With a null model and XKB_DEFAULT_MODEL set to "jp106" the result is
    // Jis; with neither it is "pc105", which is reported as Ansi.
    const char* envModel = std::getenv("XKB_DEFAULT_MODEL");
    const std::string effectiveModel = model != nullptr ? model : envModel != nullptr ? envModel : "pc105";
    return std::make_shared<NamedKeyboardLayout>(std::move(context), std::move(keymap),
                                                 keyCodeLayoutOfModel(effectiveModel));
}

} // namespace

std::shared_ptr<IKeyboardLayout> createNamedKeyboardLayout(const std::string& model, const std::string& layout,
                                                           const std::string& variant)
{
    // The flag keeps the user's environment from filling in names, so the result depends on the
    // arguments and the installed layout data.
    return compileNamed(model.c_str(), layout.c_str(), variant.c_str(), XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
}

std::shared_ptr<IKeyboardLayout> createSystemKeyboardLayout()
{
    if (std::shared_ptr<IKeyboardLayout> server = createServerLayout()) {
        return server;
    }
    if (std::shared_ptr<IKeyboardLayout> named = compileNamed(nullptr, nullptr, nullptr, XKB_CONTEXT_NO_FLAGS)) {
        return named;
    }
    return createUsKeyboardLayout();
}

} // namespace Platform
