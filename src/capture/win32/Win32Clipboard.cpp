/*
 * Reads and writes the Windows clipboard in three ways: plain text through CF_UNICODETEXT, a
 * promised text whose rendering is reported back, and a snapshot of every copyable format as named
 * byte blocks that restore turns back into handles. Each public call except renderFormat opens the
 * clipboard through ClipboardOpen, which closes it when the scope ends. renderFormat runs inside
 * the reader's open clipboard instead. The promise state (promised, promisedText,
 * onPromisedRendered) is set by setTextDelayed and reset by the calls that replace or render it.
 * save turns GDI handles into bytes, handleFor reverses that, and freeHandle releases whatever
 * SetClipboardData refused.
 */
#include "capture/win32/Win32Clipboard.h"
#include "translation/CodePoints.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace polyglade
{
namespace
{
// Keeps the clipboard open for one scope. close may run early, and the destructor then does
// nothing more, so CloseClipboard runs at most once.
class ClipboardOpen
{
public:
    // Uses open's default wait of 1000 ms, answering sent messages meanwhile.
    explicit ClipboardOpen(HWND owner) : isOpen(Win32Clipboard::open(owner)) {}
    ~ClipboardOpen() { close(); }
    void close()
    {
        if (isOpen)
            CloseClipboard();
        isOpen = false;
    }
    explicit operator bool() const { return isOpen; }

private:
    bool isOpen;
};

// Copies bytes into a moveable global block, the kind SetClipboardData takes. A size of zero still
// allocates one byte so the block exists and can be locked. The caller owns the result; on a
// failed lock the block is freed and null returned.
HGLOBAL globalCopy(const void* data, size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    if (memory == nullptr)
        return nullptr;
    if (void* target = GlobalLock(memory))
    {
        if (size > 0)
            std::memcpy(target, data, size);
        GlobalUnlock(memory);
        return memory;
    }
    GlobalFree(memory);
    return nullptr;
}

// The copy includes the terminating zero: "ab" becomes 3 units, 6 bytes.
HGLOBAL globalText(const juce::String& text)
{
    const auto* wide = text.toWideCharPointer();
    static_assert(sizeof(wchar_t) == 2);
    const size_t units = std::wcslen(wide) + 1;
    return globalCopy(wide, units * sizeof(wchar_t));
}

// Copies the whole block as GlobalSize reports it, which may be larger than what the writer asked
// for. An empty block counts as failure, so save drops it.
bool globalBytes(HANDLE handle, juce::MemoryBlock& bytes)
{
    const SIZE_T size = GlobalSize(handle);
    if (size == 0)
        return false;
    const void* data = GlobalLock(handle);
    if (data == nullptr)
        return false;
    bytes.replaceAll(data, size);
    GlobalUnlock(handle);
    return true;
}

// Formats whose data is not a memory block of bytes but a handle the owner keeps, or that
// the owner draws itself: nothing of them can be copied.
bool cannotBeCopied(UINT format)
{
    // The private and GDI-object ranges hold handles or values that mean nothing outside the
    // owning program.
    return format == CF_OWNERDISPLAY || format == CF_DSPBITMAP || (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST)
        || (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

// A bitmap handle as a packed device-independent bitmap (what CF_DIB holds).
bool bitmapAsDib(HBITMAP bitmap, juce::MemoryBlock& bytes)
{
    BITMAP info {};
    if (GetObjectW(bitmap, sizeof(info), &info) == 0)
        return false;
    BITMAPINFOHEADER header {};
    header.biSize = sizeof(header);
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    // Always 32 bits per pixel and no colour table, so every row is width*4 bytes with no padding.
    // A 10 by -5 bitmap needs 10*5*4 = 200 pixel bytes after the header.
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const size_t pixels = size_t(info.bmWidth) * size_t(std::abs(info.bmHeight)) * 4;
    // Zeroed, so pixels GetDIBits leaves unwritten are black rather than leftover memory.
    bytes.setSize(sizeof(header) + pixels, true);
    std::memcpy(bytes.getData(), &header, sizeof(header));
    HDC screen = GetDC(nullptr);
    // The header at the start of bytes serves as the BITMAPINFO GetDIBits reads and may update in
    // place. A negative height keeps the rows top-down.
    const int lines = GetDIBits(screen, bitmap, 0, UINT(std::abs(info.bmHeight)),
                                static_cast<char*>(bytes.getData()) + sizeof(header),
                                reinterpret_cast<BITMAPINFO*>(bytes.getData()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return lines > 0;
}

bool enhancedMetafileBytes(HENHMETAFILE metafile, juce::MemoryBlock& bytes)
{
    // Asks for the size first, then fills. A count that differs from the size counts as failure.
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    if (size == 0)
        return false;
    bytes.setSize(size);
    return GetEnhMetaFileBits(metafile, size, static_cast<BYTE*>(bytes.getData())) == size;
}

// METAFILEPICT's three numbers followed by the metafile's bits.
bool metafilePictureBytes(HANDLE handle, juce::MemoryBlock& bytes)
{
    // The block is laid out as 3 LONGs (mm, xExt, yExt), then the metafile bits. The block is
    // unlocked before reading the bits. The metafile handle stays the clipboard's and is not
    // deleted here.
    const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(handle));
    if (picture == nullptr)
        return false;
    const LONG header[3] = { picture->mm, picture->xExt, picture->yExt };
    const HMETAFILE metafile = picture->hMF;
    GlobalUnlock(handle);
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    if (size == 0)
        return false;
    bytes.setSize(sizeof(header) + size);
    std::memcpy(bytes.getData(), header, sizeof(header));
    return GetMetaFileBitsEx(metafile, size, static_cast<char*>(bytes.getData()) + sizeof(header)) == size;
}

bool paletteBytes(HPALETTE palette, juce::MemoryBlock& bytes)
{
    // Asking with no buffer returns the entry count. An empty palette is not saved.
    const UINT count = GetPaletteEntries(palette, 0, 0, nullptr);
    if (count == 0)
        return false;
    bytes.setSize(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY), true);
    auto* logical = static_cast<LOGPALETTE*>(bytes.getData());
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(count);
    return GetPaletteEntries(palette, 0, count, logical->palPalEntry) == count;
}

// The handle SetClipboardData takes for saved bytes; null when they do not make one.
HANDLE handleFor(UINT format, const juce::MemoryBlock& bytes)
{
    // Rebuilds what save produced. Bitmaps were saved under the CF_DIB name, so they come back
    // through the default branch as plain bytes.
    switch (format)
    {
        case CF_ENHMETAFILE:
        case CF_DSPENHMETAFILE:
            return SetEnhMetaFileBits(UINT(bytes.getSize()), static_cast<const BYTE*>(bytes.getData()));
        case CF_METAFILEPICT:
        case CF_DSPMETAFILEPICT:
        {
            LONG header[3];
            // Exactly 12 bytes would be a header without metafile bits, so the size must exceed
            // that.
            if (bytes.getSize() <= sizeof(header))
                return nullptr;
            std::memcpy(header, bytes.getData(), sizeof(header));
            HMETAFILE metafile = SetMetaFileBitsEx(UINT(bytes.getSize() - sizeof(header)),
                                                   static_cast<const BYTE*>(bytes.getData()) + sizeof(header));
            if (metafile == nullptr)
                return nullptr;
            const METAFILEPICT picture { header[0], header[1], header[2], metafile };
            HGLOBAL memory = globalCopy(&picture, sizeof(picture));
            // Without a block to hold it, the metafile is deleted here.
            if (memory == nullptr)
                DeleteMetaFile(metafile);
            return memory;
        }
        case CF_PALETTE:
            return CreatePalette(static_cast<const LOGPALETTE*>(bytes.getData()));
        default:
            return globalCopy(bytes.getData(), bytes.getSize());
    }
}

// Only for handles SetClipboardData refused; accepted ones belong to the system. For METAFILEPICT
// the inner metafile goes first, then the block holding it.
void freeHandle(UINT format, HANDLE handle)
{
    switch (format)
    {
        case CF_ENHMETAFILE:
        case CF_DSPENHMETAFILE: DeleteEnhMetaFile(static_cast<HENHMETAFILE>(handle)); break;
        case CF_PALETTE: DeleteObject(handle); break;
        case CF_METAFILEPICT:
        case CF_DSPMETAFILEPICT:
            if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(handle)))
            {
                DeleteMetaFile(picture->hMF);
                GlobalUnlock(handle);
            }
            GlobalFree(handle);
            break;
        default: GlobalFree(handle); break;
    }
}
}

bool Win32Clipboard::open(HWND owner, int timeoutMs)
{
    // Retries until OpenClipboard succeeds or the timeout passes. The unsigned subtraction
    // survives GetTickCount wrapping: start 0xFFFFFFF0 and now 0x10 give 32 ms.
    const DWORD start = GetTickCount();
    for (;;)
    {
        if (OpenClipboard(owner))
            return true;
        if (int(GetTickCount() - start) >= timeoutMs)
            return false;
        // Messages other programs send meanwhile are answered; posted ones wait.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        // Sleeps at most 5 ms per round, waking early when a sent message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
    }
}

juce::String Win32Clipboard::formatName(UINT format)
{
    // Registered formats start at 0xC000 and have names. Standard ones are saved by number, so
    // CF_UNICODETEXT (13) becomes "#13".
    if (format >= 0xC000)
    {
        wchar_t name[256] {};
        if (GetClipboardFormatNameW(format, name, 255) > 0)
            return juce::String(name);
    }
    return "#" + juce::String(format);
}

UINT Win32Clipboard::formatFromName(const juce::String& name)
{
    // "#13" gives 13 again. Any other name is registered, which returns its number in this
    // session, or 0 on failure.
    if (name.startsWithChar('#'))
        return UINT(name.substring(1).getLargeIntValue());
    return RegisterClipboardFormatW(name.toWideCharPointer());
}

juce::String Win32Clipboard::text()
{
    // Checked before opening, so nothing is opened when no text is offered.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return {};
    ClipboardOpen clipboard(owner);
    if (!clipboard)
        return {};
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr)
        return {};
    const auto* characters = static_cast<const wchar_t*>(GlobalLock(data));
    if (characters == nullptr)
        return {};
    // Not trusting the block to hold its terminating zero: the reading stops at the
    // block's end or its first zero, whichever comes first.
    const size_t units = GlobalSize(data) / sizeof(wchar_t);
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    // Reads at most the block's unit count, e.g. a 10-byte block gives 5 units.
    auto result = polyglade::textFromUtf16(reinterpret_cast<const char16_t*>(characters), units);
    GlobalUnlock(data);
    return result;
}

// Expects the clipboard already open and emptied by the caller. Once SetClipboardData accepts the
// block the system owns it; on refusal it is still ours and freed.
bool Win32Clipboard::placeText(const juce::String& text)
{
    HGLOBAL memory = globalText(text);
    if (memory == nullptr)
        return false;
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
    {
        GlobalFree(memory);
        return false;
    }
    return true;
}

bool Win32Clipboard::setText(const juce::String& text)
{
    promised = false;
    promisedText.clear();
    ClipboardOpen clipboard(owner);
    if (!clipboard)
        return false;
    // Emptying makes owner the clipboard's owner.
    EmptyClipboard();
    const bool placed = placeText(text);
    return placed;
}

bool Win32Clipboard::setTextDelayed(const juce::String& text, std::function<void(HWND)> onRendered)
{
    ClipboardOpen clipboard(owner);
    if (!clipboard)
        return false;
    EmptyClipboard();
    promised = true;
    promisedText = text;
    onPromisedRendered = std::move(onRendered);
    // A null handle promises the data; the system sends owner WM_RENDERFORMAT when a program asks
    // for it.
    SetClipboardData(CF_UNICODETEXT, nullptr);
    return true;
}

bool Win32Clipboard::renderFormat(UINT format)
{
    // Only the promised text format is served. Other formats are left to the default handling.
    if (!promised || format != CF_UNICODETEXT)
        return false;
    // The reader holds the clipboard open: the data goes in without opening it.
    placeText(promisedText);
    promised = false;
    promisedText.clear();
    // Taken out before it runs, so it runs at most once and a later render finds nothing to call.
    if (auto rendered = std::exchange(onPromisedRendered, nullptr))
        rendered(GetOpenClipboardWindow());
    return true;
}

bool Win32Clipboard::renderAllFormats()
{
    if (!promised)
        return false;
    // The window is going: what was promised is placed for good, if it is still ours.
    ClipboardOpen clipboard(owner);
    // Another program may have emptied the clipboard meanwhile; then nothing is placed over its
    // data.
    if (clipboard && GetClipboardOwner() == owner)
        placeText(promisedText);
    promised = false;
    promisedText.clear();
    onPromisedRendered = nullptr;
    return true;
}

ClipboardContents Win32Clipboard::save()
{
    ClipboardContents contents;
    ClipboardOpen clipboard(owner);
    if (!clipboard)
        return contents;

    std::vector<UINT> formats;
    // The full list is gathered first, so the choice below can see which synthesized forms are
    // offered.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
        formats.push_back(format);
    auto offered = [&formats](UINT format) { return std::find(formats.begin(), formats.end(), format) != formats.end(); };
    // The device-independent forms carry bitmaps and their colours; the handle forms are
    // made from them again when a program asks.
    const bool hasDib = offered(CF_DIB) || offered(CF_DIBV5);
    const bool hasEnhanced = offered(CF_ENHMETAFILE);

    for (const UINT format : formats)
    {
        if (cannotBeCopied(format))
            continue;
        // A DIB is offered, so the bitmap and palette come back from it when a program asks;
        // saving them would duplicate it.
        if ((format == CF_BITMAP || format == CF_PALETTE) && hasDib)
            continue;
        // Likewise the old metafile picture when an enhanced metafile is offered.
        if (format == CF_METAFILEPICT && hasEnhanced)
            continue;
        HANDLE handle = GetClipboardData(format);
        if (handle == nullptr)
            continue;

        ClipboardFormat saved;
        bool ok = false;
        switch (format)
        {
            // Reached only when neither DIB form is offered.
            case CF_BITMAP:
                // Kept as the DIB it would be synthesized into.
                ok = bitmapAsDib(static_cast<HBITMAP>(handle), saved.data);
                saved.name = formatName(CF_DIB);
                break;
            case CF_ENHMETAFILE:
            case CF_DSPENHMETAFILE:
                ok = enhancedMetafileBytes(static_cast<HENHMETAFILE>(handle), saved.data);
                saved.name = formatName(format);
                break;
            case CF_METAFILEPICT:
            case CF_DSPMETAFILEPICT:
                ok = metafilePictureBytes(handle, saved.data);
                saved.name = formatName(format);
                break;
            case CF_PALETTE:
                ok = paletteBytes(static_cast<HPALETTE>(handle), saved.data);
                saved.name = formatName(format);
                break;
            default:
                ok = globalBytes(handle, saved.data);
                saved.name = formatName(format);
                break;
        }
        // A format whose bytes could not be read is left out, and the others are still saved.
        if (ok)
            contents.formats.push_back(std::move(saved));
    }
    return contents;
}

bool Win32Clipboard::restore(const ClipboardContents& contents)
{
    // Whatever was promised is dropped; the saved contents replace it.
    promised = false;
    promisedText.clear();
    onPromisedRendered = nullptr;
    ClipboardOpen clipboard(owner);
    if (!clipboard)
        return false;
    EmptyClipboard();
    bool all = true;
    for (const auto& saved : contents.formats)
    {
        const UINT format = formatFromName(saved.name);
        // Formats are placed in saved order. A name that gives no format number, or bytes that
        // make no handle, counts as a failure.
        HANDLE handle = format != 0 ? handleFor(format, saved.data) : nullptr;
        if (handle == nullptr || SetClipboardData(format, handle) == nullptr)
        {
            if (handle != nullptr)
                freeHandle(format, handle);
            all = false;
        }
    }
    // False when any format failed; the formats that succeeded stay on the clipboard.
    return all;
}
}
