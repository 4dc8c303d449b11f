/*
 * Keeps the program's side of the X clipboard: a hidden window owns CLIPBOARD, XFixes reports
 * every new owner of CLIPBOARD and PRIMARY, and other owners' selections are read by asking the
 * server for a conversion and waiting on the event loop for the answer. initialise must run first;
 * handleEvent then answers requests for the owned contents, in INCR pieces when they are large,
 * and forwards owner changes to onOwnerChange. The owned contents, their timestamp and the running
 * transfers are the state those calls share. Each saved format's name packs the X target, the type
 * and the bit format, which formatName and parseFormatName build and split.
 */
#include "capture/x11/X11Clipboard.h"
#include "translation/CCurlLibrary.h"
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <cstring>

namespace polyglade::x11
{
namespace
{
// Splits the parts of a packed format name; formatName joins with it and parseFormatName splits on
// it.
constexpr char separator = '\x1F';

// Xlib hands over format-32 items as C longs, so on a 64-bit system three format-32 items take 24
// bytes in memory, while format 8 and 16 items take 1 and 2 bytes.
size_t bytesPerItem(int format)
{
    return format == 32 ? sizeof(long) : (size_t) format / 8;
}

// Targets that describe or act on a selection rather than hold its content.
bool isMetaTarget(const juce::String& name)
{
    static const char* const names[] = { "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
                                         "INSERT_SELECTION", "INSERT_PROPERTY", "_GTK_SELECTION_ID" };
    for (const auto* n : names)
        if (name == n)
            return true;
    return false;
}
}

X11Clipboard::X11Clipboard(X11EventLoop& l) : loop(l)
{
}

X11Clipboard::~X11Clipboard()
{
    // Releases CLIPBOARD and the owner window; shutdown returns at once if it already ran.
    shutdown();
}

Atom X11Clipboard::atom(const char* name) const
{
    // With False the atom is created when missing, so a name always gets an atom.
    return XInternAtom(display, name, False);
}

bool X11Clipboard::initialise()
{
    // Returns false without a connection or without XFixes; the window and atoms below then stay
    // unset and ownerWindow stays 0.
    display = loop.display();
    if (display == nullptr)
        return false;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &fixesEventBase, &errorBase))
        return false;

    XSetWindowAttributes attributes {};
    attributes.event_mask = PropertyChangeMask;
    // A 1x1 InputOnly window off screen: never seen, yet it can own selections, and
    // PropertyChangeMask lets serverTime and readProperty see its property notices.
    ownerWindow = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
    // Named like every window of the program, so it can be told apart from others'.
    XStoreName(display, ownerWindow, "POLYGLADE_SELECTION");
    clipboard = atom("CLIPBOARD");
    targets = atom("TARGETS");
    multiple = atom("MULTIPLE");
    timestamp = atom("TIMESTAMP");
    incr = atom("INCR");
    utf8 = atom("UTF8_STRING");
    textPlainUtf8 = atom("text/plain;charset=utf-8");
    atomPair = atom("ATOM_PAIR");
    transferProperty = atom("POLYGLADE_SELECTION");

    // New owners, owners' windows destroyed and owners' clients gone are all reported, for
    // CLIPBOARD and PRIMARY alike.
    const unsigned long mask = XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                             | XFixesSelectionClientCloseNotifyMask;
    XFixesSelectSelectionInput(display, ownerWindow, clipboard, mask);
    XFixesSelectSelectionInput(display, ownerWindow, XA_PRIMARY, mask);
    // XSync so the window and the selection inputs exist on the server before anything uses them.
    XSync(display, False);
    return true;
}

void X11Clipboard::shutdown()
{
    // Setting ownerWindow to 0 at the end makes a second call do nothing.
    if (display == nullptr || ownerWindow == 0)
        return;
    // On a dead connection no request is sent, but the local state is still reset.
    if (loop.connectionAlive())
    {
        if (ownsClipboard())
            XSetSelectionOwner(display, clipboard, None, CurrentTime);
        XDestroyWindow(display, ownerWindow);
        XFlush(display);
    }
    ownerWindow = 0;
    transfers.clear();
}

Time X11Clipboard::serverTime()
{
    // A zero-length append to our own window: the server stamps its notification.
    XChangeProperty(display, ownerWindow, transferProperty, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    const Window w = ownerWindow;
    const Atom p = transferProperty;
    if (loop.waitForEvent([w, p](const XEvent& e)
                          { return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == p; },
                          event, 500))
        return event.xproperty.time;
    return CurrentTime;
}

// Builds the three text formats from one string: "é€" gives the UTF-8 bytes under both UTF-8
// names, and the bytes 0xE9 and '?' under STRING.
ClipboardContents X11Clipboard::textContents(const juce::String& text)
{
    ClipboardContents contents;
    const auto utf8Text = text.toUTF8();
    // strlen stops at the first NUL, so text after an embedded NUL is left out of the UTF-8
    // formats.
    const auto length = strlen(utf8Text.getAddress());
    for (const char* name : { "UTF8_STRING", "text/plain;charset=utf-8" })
        contents.formats.push_back({ name, juce::MemoryBlock(utf8Text.getAddress(), length) });

    // STRING is Latin-1: characters outside it become '?'.
    juce::MemoryBlock latin1;
    for (auto t = text.getCharPointer(); !t.isEmpty(); ++t)
    {
        const auto c = *t;
        const char byte = c < 256 ? (char) c : '?';
        latin1.append(&byte, 1);
    }
    contents.formats.push_back({ "STRING", latin1 });
    return contents;
}

// Example: target "image/png" with type "image/png" and format 8 keeps the plain name; target
// "TEXT" with type "COMPOUND_TEXT" and format 8 becomes "TEXT", separator, "COMPOUND_TEXT",
// separator, "8".
juce::String X11Clipboard::formatName(const juce::String& target, const juce::String& type, int format)
{
    if (type == target && format == 8)
        return target;
    return target + separator + type + separator + juce::String(format);
}

// Reverses formatName: a plain name means type equal to target and format 8, and any format other
// than 8, 16 or 32 falls back to 8.
void X11Clipboard::parseFormatName(const juce::String& name, juce::String& target, juce::String& type, int& format)
{
    juce::StringArray parts;
    parts.addTokens(name, juce::String::charToString(separator), {});
    target = parts[0];
    type = parts.size() >= 2 ? parts[1] : target;
    format = parts.size() >= 3 ? parts[2].getIntValue() : 8;
    if (format != 8 && format != 16 && format != 32)
        format = 8;
    // Text formats saved under their own names are typed as X expects them.
    if (parts.size() == 1 && target == "text/plain;charset=utf-8")
        type = target;
}

// Asks the server each time, so a lost ownership counts even before its SelectionClear has been
// handled.
bool X11Clipboard::ownsClipboard() const
{
    return ownerWindow != 0 && !owned.isEmpty() && XGetSelectionOwner(display, clipboard) == ownerWindow;
}

// Empty contents give CLIPBOARD up only while this window holds it; non-empty contents get a
// server timestamp first, so the ownership and the TIMESTAMP answer carry the same time.
bool X11Clipboard::own(const ClipboardContents& contents)
{
    if (ownerWindow == 0)
        return false;
    if (contents.isEmpty())
    {
        if (XGetSelectionOwner(display, clipboard) == ownerWindow)
            XSetSelectionOwner(display, clipboard, None, CurrentTime);
        owned = {};
        XFlush(display);
        return true;
    }
    owned = contents;
    ownedSince = serverTime();
    XSetSelectionOwner(display, clipboard, ownerWindow, ownedSince);
    XFlush(display);
    return true;
}

juce::String X11Clipboard::ownedText() const
{
    for (const auto& f : owned.formats)
        if (f.name == "UTF8_STRING")
            return polyglade::decodeUtf8Body((const char*) f.data.getData(), f.data.getSize());
    return {};
}

juce::String X11Clipboard::readText(Atom selection, int timeoutMs, bool checkOwner)
{
    // With checkOwner, an unowned selection returns at once instead of waiting out three
    // conversions, and the program's own CLIPBOARD is answered from memory.
    if (checkOwner)
    {
        const auto owner = XGetSelectionOwner(display, selection);
        if (owner == None)
            return {};
        if (selection == clipboard && owner == ownerWindow && !owned.isEmpty())
            return ownedText();
    }
    // Targets are tried in this order and the first 8-bit answer wins; each refusal or silence can
    // cost up to timeoutMs, so the worst case is three times that.
    for (const Atom target : { utf8, textPlainUtf8, (Atom) XA_STRING })
    {
        const auto data = read(selection, target, timeoutMs);
        if (!data || data->format != 8)
            continue;
        const auto* bytes = (const char*) data->bytes.data();
        const int size = (int) data->bytes.size();
        // STRING bytes are Latin-1, so each byte is taken as the code point of the same value.
        if (target == XA_STRING)
        {
            juce::String text;
            for (int i = 0; i < size; ++i)
                text += juce::juce_wchar((unsigned char) bytes[i]);
            return text;
        }
        // Any client can own the clipboard: its bytes are read like an answer, each stray
        // byte as U+FFFD. Invalid UTF-8 kept in a juce::String made JUCE write past its
        // buffers later (a substring of such text overflowed).
        return polyglade::decodeUtf8Body(bytes, (size_t) size);
    }
    return {};
}

std::optional<X11Clipboard::Data> X11Clipboard::read(Atom selection, Atom target, int timeoutMs)
{
    if (ownerWindow == 0)
        return std::nullopt;
    // The old value is deleted first so a late or earlier transfer cannot be read as this answer.
    XDeleteProperty(display, ownerWindow, transferProperty);
    XConvertSelection(display, selection, target, transferProperty, ownerWindow, CurrentTime);
    XEvent event;
    const Window w = ownerWindow;
    if (!loop.waitForEvent([w, selection, target](const XEvent& e)
                           {
                               return e.type == SelectionNotify && e.xselection.requestor == w
                                   && e.xselection.selection == selection && e.xselection.target == target;
                           },
                           event, timeoutMs))
        return std::nullopt;
    // A None property is the owner's refusal of this target.
    if (event.xselection.property == None)
        return std::nullopt;
    return readProperty(event.xselection.property, timeoutMs);
}

std::optional<X11Clipboard::Data> X11Clipboard::readProperty(Atom property, int timeoutMs)
{
    // Reads the whole property in one call and deletes it (True); for INCR that deletion is what
    // asks the owner for the next piece. A missing property reports type None and format 0, taken
    // as 8.
    auto readOnce = [this, property](Data& out, bool& isIncr) -> bool
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, ownerWindow, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format,
                               &count, &remaining, &data) != Success)
            return false;
        isIncr = type == incr;
        out.type = type;
        out.format = format == 0 ? 8 : format;
        if (data != nullptr)
        {
            const auto size = count * bytesPerItem(out.format);
            out.bytes.insert(out.bytes.end(), data, data + size);
            XFree(data);
        }
        return type != None;
    };

    Data result;
    bool isIncr = false;
    if (!readOnce(result, isIncr))
        return std::nullopt;
    // The first INCR property holds only the total size, so its bytes are not kept.
    if (!isIncr)
        return result;

    // In pieces: every deletion asks for the next one, an empty piece ends it.
    Data whole;
    const Window w = ownerWindow;
    for (;;)
    {
        XEvent event;
        if (!loop.waitForEvent([w, property](const XEvent& e)
                               {
                                   return e.type == PropertyNotify && e.xproperty.window == w
                                       && e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                               },
                               event, timeoutMs))
            return std::nullopt;
        Data piece;
        bool pieceIncr = false;
        // A failed read waits for the next notice; a timeout between pieces drops the whole
        // transfer.
        if (!readOnce(piece, pieceIncr))
            continue;
        if (piece.bytes.empty())
            return whole;
        whole.type = piece.type;
        whole.format = piece.format;
        whole.bytes.insert(whole.bytes.end(), piece.bytes.begin(), piece.bytes.end());
    }
}

ClipboardContents X11Clipboard::saveAll(int timeoutMs)
{
    // The program's own contents are returned as held, without asking the server.
    if (ownsClipboard())
        return owned;
    ClipboardContents contents;
    if (XGetSelectionOwner(display, clipboard) == None)
        return contents;
    // TARGETS lists the owner's formats as 32-bit atoms, one long each in memory.
    const auto list = read(clipboard, targets, timeoutMs);
    if (!list || list->format != 32)
        return contents;

    const auto* items = (const long*) list->bytes.data();
    std::vector<Atom> atoms(items, items + list->bytes.size() / sizeof(long));
    // All names in one question to the server.
    std::vector<char*> names(atoms.size(), nullptr);
    if (atoms.empty() || !XGetAtomNames(display, atoms.data(), (int) atoms.size(), names.data()))
        return contents;
    std::vector<juce::String> targetNames;
    for (auto* name : names)
    {
        // An atom without a name is kept as an empty string so indexes stay aligned with atoms,
        // and skipped below.
        targetNames.emplace_back(name != nullptr ? name : "");
        if (name != nullptr)
            XFree(name);
    }
    for (size_t i = 0; i < atoms.size(); ++i)
    {
        const Atom target = atoms[i];
        const juce::String& targetName = targetNames[i];
        if (targetName.isEmpty())
            continue;
        if (isMetaTarget(targetName))
            continue;
        // Owners may list a target twice; only its first copy is fetched.
        bool seen = false;
        for (const auto& f : contents.formats)
        {
            juce::String t, ty;
            int fo = 8;
            parseFormatName(f.name, t, ty, fo);
            seen = seen || t == targetName;
        }
        if (seen)
            continue;
        // The owner may refuse targets it lists (GTK does for some of its own).
        const auto data = read(clipboard, target, timeoutMs);
        // A refusal, a timeout, or an answer typed None or INCR is left out of the saved copy.
        if (!data || data->type == None || data->type == incr)
            continue;
        char* typeName = XGetAtomName(display, data->type);
        const juce::String typeText(typeName != nullptr ? typeName : "");
        if (typeName != nullptr)
            XFree(typeName);
        contents.formats.push_back({ formatName(targetName, typeText, data->format),
                                     juce::MemoryBlock(data->bytes.data(), data->bytes.size()) });
    }
    return contents;
}

// Writes one answer into the requestor's property: TARGETS lists TARGETS, TIMESTAMP and each owned
// target; TIMESTAMP gives ownedSince; any other target uses the first owned format with that
// target name and returns false if none has it.
bool X11Clipboard::writeTarget(::Window requestor, Atom property, Atom target)
{
    if (target == targets)
    {
        std::vector<long> list { (long) targets, (long) timestamp };
        for (const auto& f : owned.formats)
        {
            juce::String t, ty;
            int fo = 8;
            parseFormatName(f.name, t, ty, fo);
            list.push_back((long) atom(t.toRawUTF8()));
        }
        XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace, (const unsigned char*) list.data(),
                        (int) list.size());
        return true;
    }
    if (target == timestamp)
    {
        const long time = (long) ownedSince;
        XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace, (const unsigned char*) &time, 1);
        return true;
    }

    char* requested = XGetAtomName(display, target);
    if (requested == nullptr)
        return false;
    const juce::String requestedName(requested);
    XFree(requested);

    for (const auto& f : owned.formats)
    {
        juce::String t, typeName;
        int format = 8;
        parseFormatName(f.name, t, typeName, format);
        if (t != requestedName)
            continue;
        const Atom type = atom(typeName.toRawUTF8());
        const auto* bytes = (const unsigned char*) f.data.getData();
        const size_t size = f.data.getSize();
        const size_t itemSize = bytesPerItem(format);
        // Above the threshold, the requestor gets INCR with the total byte count, its window is
        // watched for deletions, and continueTransfers sends the data in pieces.
        if (size > incrementalThreshold)
        {
            XSelectInput(display, requestor, PropertyChangeMask);
            const long total = (long) size;
            XChangeProperty(display, requestor, property, incr, 32, PropModeReplace, (const unsigned char*) &total, 1);
            Transfer transfer;
            transfer.requestor = requestor;
            transfer.property = property;
            transfer.type = type;
            transfer.format = format;
            transfer.data.assign(bytes, bytes + size);
            transfers.push_back(std::move(transfer));
        }
        else
        {
            // The count is in items, not bytes: 8 bytes of format 16 are 4 items.
            XChangeProperty(display, requestor, property, type, format, PropModeReplace, bytes, (int) (size / itemSize));
        }
        // onTextServed runs for text targets, for a direct answer and for an INCR start alike.
        if (onTextServed && (t == "UTF8_STRING" || t == "STRING" || t == "TEXT" || t.startsWith("text/plain")))
            onTextServed();
        return true;
    }
    return false;
}

void X11Clipboard::answerRequest(const XSelectionRequestEvent& request)
{
    // A reply always goes out; its property stays None, meaning refusal, unless a write succeeded.
    XSelectionEvent reply {};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;

    // Old clients give no property: the target names it.
    const Atom property = request.property == None ? request.target : request.property;
    // Only CLIPBOARD held by this window with contents is served; PRIMARY and MULTIPLE requests
    // are refused.
    const bool ours = request.selection == clipboard && request.owner == ownerWindow && !owned.isEmpty();
    if (ours && request.target != multiple && writeTarget(request.requestor, property, request.target))
        reply.property = property;

    XSendEvent(display, request.requestor, False, NoEventMask, (XEvent*) &reply);
    XFlush(display);
}

void X11Clipboard::continueTransfers(const XPropertyEvent& event)
{
    // The requestor deleting the property is its request for the next piece.
    if (event.state != PropertyDelete)
        return;
    for (auto& t : transfers)
    {
        if (t.requestor != event.window || t.property != event.atom || t.finished)
            continue;
        const size_t itemSize = bytesPerItem(t.format);
        // A quarter of the threshold rounded down to whole items, at least one item: with a
        // threshold of 4100 and format 32 on a 64-bit system, 1025 rounds down to 1024 bytes.
        const size_t chunk = std::max<size_t>(itemSize, (incrementalThreshold / 4) / itemSize * itemSize);
        // Once offset reaches the end, size is 0 and the empty write below is the INCR end mark.
        const size_t size = std::min(chunk, t.data.size() - t.offset);
        XChangeProperty(display, t.requestor, t.property, t.type, t.format, PropModeReplace, t.data.data() + t.offset,
                        (int) (size / itemSize));
        t.offset += size;
        // The empty piece that ends it goes out after the last full one was taken.
        if (size == 0)
            t.finished = true;
        XFlush(display);
    }
    // Finished transfers are dropped only after the loop, so the vector is not changed while it is
    // walked.
    transfers.erase(std::remove_if(transfers.begin(), transfers.end(), [](const Transfer& t) { return t.finished; }),
                    transfers.end());
}

bool X11Clipboard::handleEvent(XEvent& event)
{
    // Before initialise, or after shutdown, no event is taken as the clipboard's.
    if (ownerWindow == 0)
        return false;
    switch (event.type)
    {
        case SelectionRequest:
            answerRequest(event.xselectionrequest);
            return true;
        case SelectionClear:
            // Losing CLIPBOARD drops the held copy, so requests are no longer served from it and
            // saveAll asks the new owner.
            if (event.xselectionclear.selection == clipboard)
                owned = {};
            return true;
        case PropertyNotify:
            continueTransfers(event.xproperty);
            return event.xproperty.window != ownerWindow ? true : false;
        default:
            break;
    }
    // XFixes numbers its events from the base found in initialise; a base below zero means none
    // was found.
    if (fixesEventBase >= 0 && event.type == fixesEventBase + XFixesSelectionNotify)
    {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (onOwnerChange)
            onOwnerChange(notify.selection, notify.owner);
        return true;
    }
    return false;
}
}
