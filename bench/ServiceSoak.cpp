// A soak of the local service: one real polyglade-service on 127.0.0.1, many clients at
// once for a few minutes, mixing detection, dictionary pages, translations across direct
// and chained directions, malformed and oversized requests, raw bytes that are no HTTP at
// all, and engine stages killed while requests run. Every answer to a fixed request is
// compared with the answer the same request got in a quiet pass before the load began.
// Bounded by time and by count; loopback only.
//
//   bench_service_soak [--seconds N] [--clients N] [--max-requests N] [--kill-every SECONDS]
//                      [--memory-budget MB]

#include "ServiceProcess.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using polyglade::test::encodeLikeClient;
using polyglade::test::readProcFile;
using polyglade::test::ServiceProcess;

namespace
{
using Clock = std::chrono::steady_clock;

// Settings of one run, filled by parseOptions; a default holds whenever its flag is not given.
struct Options
{
    int seconds = 180;
    int clients = 16;
    // Both the client loop and the sampling loop in main stop once the shared counter issued
    // reaches this number.
    long maxRequests = 2'000'000;
    // Zero turns the killing off, because the sampling loop only kills when this is above zero.
    int killEverySeconds = 6;
    // Passed to the service as its --memory-budget argument; the soak itself enforces no limit
    // with it.
    int memoryBudgetMegabytes = 2000;
};

// What a request is, for the figures: the families of the report.
enum class Family
{
    detect,
    dictionary,
    translateWarm,  // directions kept warm all along
    translateChain, // two pipelines through a pivot
    translateCold,  // directions used rarely: their pipeline is started, others are stopped
    translateLong,  // texts of several kilobytes
    malformed,      // refused with a fixed status
    randomText,     // valid UTF-8 of random characters, Apertium's reserved ones among them
    rawBytes,       // a connection that sends something that is not a whole HTTP request
    // Not a family: it sizes the per-family arrays in Tally and main and bounds the loops over
    // families, so a new family must come before it and get a name at the same position in
    // familyName.
    count
};

const char* familyName(Family f)
{
    // Indexed by the enum's value, so this order must match the order of Family; only the nine
    // real families may be passed.
    static const char* names[] = {"detection",          "dictionary",       "translation, warm direction",
                                  "translation, chain", "translation, cold direction",
                                  "translation, long text", "malformed or refused", "random text",
                                  "raw bytes, no request"};
    return names[static_cast<int>(f)];
}

// One request of the fixed set: its answer must equal the quiet pass's.
struct Probe
{
    Family family;
    std::string label;
    std::string method = "GET";
    std::string target; // path and query, the key added where `keyed`
    // Cleared only for the probes that test a wrong or missing key, which carry their own key part
    // or none.
    bool keyed = true;
    std::string body;
    httplib::Headers headers;
    int expectedStatus = 200; // checked in the quiet pass
    // Filled by the quiet pass.
    int status = 0;
    std::string answer;
    // False when the second quiet pass got another status or body; such a probe is still sent
    // during the soak, but it is not counted in checked or correct and not compared after the
    // soak.
    bool stable = true;
};

// Filled with a random key in main before fixedProbes and rawCases run; both read it, so called
// earlier they would build the wrong-key probe and the bare-line-feed case from an empty key.
std::string key;

std::string withKey(const std::string& target)
{
    // Joins with "?" when the target has no query yet and with "&" otherwise: "/x" becomes
    // "/x?key=K", and "/dictionary?q=Haus" becomes "/dictionary?q=Haus&key=K".
    return target + (target.find('?') == std::string::npos ? "?" : "&") + "key=" + key;
}

std::string translateTarget(const std::string& text, const std::string& source, const std::string& target)
{
    // The bar of langpair goes out as %7C; an empty source gives "langpair=%7Ces", which leaves
    // the source to detection.
    return "/ajax/services/language/translate?v=1.0&q=" + encodeLikeClient(text) + "&langpair=" + source + "%7C" +
           target;
}

// The order matters: the quiet pass asks the probes in this order and then in reverse. answerOf in
// main returns the first probe with a given label, and several probes share labels such as
// "en|es".
std::vector<Probe> fixedProbes()
{
    std::vector<Probe> probes;
    // Probes made here keep the defaults of Probe: GET, keyed, no body and no extra headers.
    const auto add = [&](Family family, std::string label, std::string target, int status = 200) {
        Probe p;
        p.family = family;
        p.label = std::move(label);
        p.target = std::move(target);
        p.expectedStatus = status;
        probes.push_back(std::move(p));
    };

    // Detection: languages without close relatives, so the user's recent languages (which
    // the mix keeps changing) cannot sway the answer.
    for (const auto& [language, text] : std::vector<std::pair<std::string, std::string>>{
             {"en", "The museum is closed on Mondays and public holidays."},
             {"de", "Das Museum ist montags und an Feiertagen geschlossen."},
             {"fr", "Le musée est fermé le lundi et les jours fériés."},
             {"it", "Il museo è chiuso il lunedì e nei giorni festivi."},
             {"fi", "Museo on suljettu maanantaisin ja yleisinä vapaapäivinä."},
             {"el", "Το μουσείο είναι κλειστό τις Δευτέρες και τις αργίες."},
             {"ja", "博物館は月曜日と祝日は休館です。"},
             {"hu", "A múzeum hétfőn és ünnepnapokon zárva tart."},
         })
        add(Family::detect, "detect " + language, "/ajax/services/language/detect?v=1.0&q=" + encodeLikeClient(text));

    // Dictionary pages, own dictionaries and ones through English, and a word without entries.
    for (const auto& [pair, word] : std::vector<std::pair<std::string, std::string>>{
             {"de|en", "Haus"}, {"en|de", "house"}, {"fr|en", "maison"}, {"es|fr", "casa"}, {"it|de", "libro"},
             {"nl|en", "huis"}, {"en|es", "dog"}, {"de|fr", "Hund"}, {"en|it", "water"}, {"de|en", "Schlüssel"},
             {"en|de", "qwzxvbn"}})
        add(Family::dictionary, "dictionary " + pair + " " + word,
            "/dictionary?langpair=" + pair + "&q=" + encodeLikeClient(word) + "&hl=en");

    // Warm directions: eng-spa, spa-eng, fra-spa, spa-fra, swe-dan. The chains fr->en and
    // en->fr use the same pipelines, so five of the six that may run stay warm.
    const std::vector<std::string> english = {"The house is big.",
                                              "I would like to book a table for two people tonight.",
                                              "The train to the airport leaves every twenty minutes.",
                                              "Please send me the report before the meeting on Friday."};
    const std::vector<std::string> spanish = {"La casa es grande.", "Mañana vamos a la playa con los niños.",
                                              "El tren sale a las ocho de la mañana."};
    const std::vector<std::string> french = {"La maison est grande.", "Nous allons au marché demain matin.",
                                             "Le train part à huit heures."};
    const std::vector<std::string> swedish = {"Huset är stort.", "Barnen leker i trädgården bakom skolan.",
                                              "Min bror köpte en ny bil förra veckan."};
    for (const auto& s : english)
        add(Family::translateWarm, "en|es", translateTarget(s, "en", "es"));
    for (const auto& s : spanish)
    {
        add(Family::translateWarm, "es|en", translateTarget(s, "es", "en"));
        add(Family::translateWarm, "es|fr", translateTarget(s, "es", "fr"));
    }
    for (const auto& s : french)
    {
        add(Family::translateWarm, "fr|es", translateTarget(s, "fr", "es"));
        add(Family::translateChain, "fr|en (es)", translateTarget(s, "fr", "en"));
    }
    for (const auto& s : swedish)
        add(Family::translateWarm, "sv|da", translateTarget(s, "sv", "da"));
    for (const auto& s : english)
        add(Family::translateChain, "en|fr (es)", translateTarget(s, "en", "fr"));
    // The source left to detection (English has no relatives to be swayed by).
    add(Family::translateWarm, "|es detected", translateTarget(english[2], "", "es"));
    // Same source and target: the text itself.
    add(Family::translateWarm, "es|es", translateTarget(spanish[1], "es", "es"));

    // Cold directions: each start stops the least recently used idle pipeline.
    for (const auto& [pair, text] : std::vector<std::pair<std::pair<std::string, std::string>, std::string>>{
             {{"ca", "it"}, "La casa és gran i té un jardí."},
             {{"id", "ms"}, "Saya ingin memesan meja untuk dua orang."},
             {{"mk", "bg"}, "Куќата е голема и има градина."},
             {{"uk", "ru"}, "Будинок великий і має сад."},
             {{"no", "da"}, "Huset er stort og har en hage."},
             {{"pt", "gl"}, "A casa é grande e tem um jardim."},
             {{"it", "en"}, "La casa è grande e ha un giardino."}, // chain through Spanish
         })
        add(Family::translateCold, pair.first + "|" + pair.second, translateTarget(text, pair.first, pair.second));

    // Long texts: several kilobytes, just under the request line the HTTP library accepts.
    {
        std::string text;
        // Whole sentences are appended until the text reaches 1800 bytes, cycling through the four
        // English ones, so the same long text is built on every run.
        for (size_t i = 0; text.size() < 1800; ++i)
            text += english[i % english.size()] + " ";
        add(Family::translateLong, "en|es long", translateTarget(text, "en", "es"));
        std::string lines;
        // The Spanish sentences are joined by line feeds instead of spaces, to send a text of
        // several lines.
        for (size_t i = 0; lines.size() < 1200; ++i)
            lines += spanish[i % spanish.size()] + "\n";
        add(Family::translateLong, "es|en long, lines", translateTarget(lines, "es", "en"));
    }

    // Malformed and refused requests, each with the status it must get.
    const std::string tr = "/ajax/services/language/translate?v=1.0";
    const std::string de = "/ajax/services/language/detect?v=1.0";
    // Each of these is keyed, so its refusal comes from the request itself and not from a missing
    // key.
    for (const auto& [label, target, status] : std::vector<std::tuple<std::string, std::string, int>>{
             {"missing q", tr + "&langpair=en%7Ces", 400},
             {"blank q", tr + "&q=%20%20&langpair=en%7Ces", 400},
             {"broken percent-encoding", tr + "&q=a%ZZb&langpair=en%7Ces", 400},
             {"cut percent-encoding", de + "&q=abc%4", 400},
             {"invalid UTF-8", tr + "&q=a%C3%28b&langpair=en%7Ces", 400},
             {"UTF-8 surrogate", de + "&q=%ED%A0%80", 400},
             {"overlong UTF-8", tr + "&q=%C0%AF&langpair=en%7Ces", 400},
             {"NUL in q", tr + "&q=a%00b&langpair=en%7Ces", 400},
             {"unknown language", tr + "&q=hello&langpair=en%7Cxx", 400},
             {"langpair without bar", tr + "&q=hello&langpair=enes", 400},
             {"langpair with two bars", tr + "&q=hello&langpair=en%7Ces%7Cfr", 400},
             {"pair without engine", tr + "&q=Hallo&langpair=de%7Cen", 400},
             {"digits only", de + "&q=12345%2067890", 400},
             {"dictionary without pair", "/dictionary?q=Haus", 400},
             {"dictionary pair without a dictionary", "/dictionary?langpair=ca|en&q=casa", 404},
             {"unknown path", "/ajax/services/language/translatex?q=a", 404},
             {"path climbing", "/../../etc/passwd", 404},
             {"query of 9 KB", tr + "&langpair=en%7Ces&q=" + std::string(9000, 'a'), 414},
             {"q of 12 KB in a long line", de + "&q=" + std::string(12 * 1024, 'b'), 414},
         })
        add(Family::malformed, label, target, status);
    {
        // One Probe is reused: push_back copies it, and each later probe inherits every field not
        // changed, so all three are unkeyed and expect 403.
        Probe p;
        p.family = Family::malformed;
        p.label = "wrong key";
        // A key of the right length made only of x characters, appended by hand because keyed is
        // false.
        p.target = translateTarget("The house is big.", "en", "es") + "&key=" + std::string(key.size(), 'x');
        p.keyed = false;
        p.expectedStatus = 403;
        probes.push_back(p);
        p.label = "no key";
        p.target = translateTarget("The house is big.", "en", "es");
        probes.push_back(p);
        p.label = "no key, dictionary";
        p.target = "/dictionary?langpair=de|en&q=Haus";
        probes.push_back(p);
    }
    {
        // A fresh Probe, so these three are keyed again; each inherits method, body and status
        // from the one before unless it sets them.
        Probe p;
        p.family = Family::malformed;
        p.label = "POST with a body of 256 KB";
        p.method = "POST";
        p.target = "/ajax/services/language/translate";
        p.body = std::string(256 * 1024, 'z');
        p.expectedStatus = 413;
        probes.push_back(p);
        p.label = "POST with a small body";
        p.body = "q=hello&langpair=en%7Ces";
        p.expectedStatus = 404;
        probes.push_back(p);
        p.label = "header of 16 KB";
        // The method and body left by the POST probes are reset, so the 16 KB header rides on an
        // otherwise ordinary keyed translation request.
        p.method = "GET";
        p.body.clear();
        p.target = translateTarget("The house is big.", "en", "es");
        p.headers = {{"X-Filler", std::string(16 * 1024, 'h')}};
        p.expectedStatus = 400;
        probes.push_back(p);
    }
    return probes;
}

// The answer's status and body, or the transport error as a negative status.
struct Reply
{
    // Left at 0 when error is set; the quiet pass then stores -1 in Probe::status.
    int status = 0;
    std::string body;
    // Empty when an HTTP answer came back; otherwise httplib's text for the error, which is how
    // callers tell a transport failure from a refusal.
    std::string error;
};

std::unique_ptr<httplib::Client> makeClient(int port, bool keepAlive)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // With URL encoding off, httplib sends the targets exactly as built here. They are already
    // percent-encoded, and the malformed probes need broken encodings such as %ZZ to reach the
    // service unchanged.
    client->set_url_encode(false);
    client->set_keep_alive(keepAlive);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(10, 0);
    // A request whose answer takes longer than 60 s to arrive counts as a transport error.
    client->set_read_timeout(60, 0);
    client->set_write_timeout(10, 0);
    return client;
}

Reply ask(httplib::Client& client, const Probe& probe)
{
    // Unkeyed probes go out exactly as built, their key part, if any, included.
    const std::string target = probe.keyed ? withKey(probe.target) : probe.target;
    // Only "POST" changes the call; any other method is sent as GET. A POST sends the body as
    // text/plain along with the probe's headers.
    httplib::Result result = probe.method == "POST"
                                 ? client.Post(target.c_str(), probe.headers, probe.body, "text/plain")
                                 : client.Get(target.c_str(), probe.headers);
    Reply reply;
    // A false result means no HTTP answer at all, such as a refused connection, a reset or a
    // timeout; status stays 0 and error names the cause.
    if (!result)
    {
        reply.error = httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    return reply;
}

// Raw bytes on a fresh connection; what came back before the service closed it or a
// timeout passed.
std::string rawExchange(int port, const std::string& bytes, bool halfCloseAfter, int timeoutMs)
{
    // Goes around httplib so that bytes no HTTP client would send can be written; returns "" when
    // the socket cannot be made or the connect fails.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            // MSG_NOSIGNAL keeps a connection the service has already closed from raising SIGPIPE.
            // A failed send stops sending, but the read below still runs to take any answer
            // already sent.
            const ssize_t n = send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        // Half-closing tells the service that no more bytes are coming, so a cut-off request meets
        // end of input instead of waiting for more.
        if (halfCloseAfter)
            shutdown(s, SHUT_WR);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[4096];
        // Reads until the service closes the connection (recv gives 0), recv fails, or the
        // deadline passes, whichever comes first.
        while (Clock::now() < deadline)
        {
            pollfd p{s, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Waits at most the time left, but at least 1 ms; a poll that times out or is
            // interrupted just loops back to recheck the deadline.
            if (poll(&p, 1, static_cast<int>(std::max<long>(left, 1))) <= 0)
                continue;
            const ssize_t n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
    }
    close(s);
    return got;
}

// Raw requests: what is sent, and the status line that must come back ("" = none needed,
// the service only has to stay up).
struct RawCase
{
    std::string label;
    std::string bytes;
    // Whether rawExchange half-closes its write side after sending; the note on the first case
    // says why it is off there.
    bool halfClose;
    std::string expectedStart;
};

// A rawBytes request picks one case at random. Only "not HTTP" must get a 400 status line; the
// others only must not bring the service down. "connect and close" sends nothing and half-closes
// at once.
std::vector<RawCase> rawCases()
{
    return {
        // Not half-closed: the HTTP library closes a half-closed connection after a broken
        // request line with the rest unread, which resets it, and the answer is lost.
        {"not HTTP", "GARBAGE \x01\x02\xff\r\n\r\n", false, "HTTP/1.1 400"},
        {"request line cut off", "GET /ajax/services/language/detect?q=Hallo", true, ""},
        {"headers never end", "GET / HTTP/1.1\r\nHost: x\r\nX-A: b\r\n", true, ""},
        {"body shorter than its length",
         "POST /ajax/services/language/translate HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nq=abc", true, ""},
        {"bare line feeds", "GET /?key=" + key + " HTTP/1.1\nHost: x\n\n", true, ""},
        {"chunked body that never ends",
         "POST /dictionary HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nffffffff\r\nabc", true, ""},
        {"HTTP/0.9 style", "GET /\r\n\r\n", true, ""},
        {"connect and close", "", true, ""},
    };
}

// Random valid UTF-8 with the characters Apertium's stream format reserves, spaces and line
// feeds, letters of several scripts and a few emoji.
std::string randomText(std::mt19937& random)
{
    // Multi-byte pieces such as "中" or "😀" are whole UTF-8 sequences, so any concatenation of
    // pieces stays valid UTF-8.
    static const std::vector<std::string> pieces = {
        "a", "e", "house", "the", " ", " ", " ", "\n", "\\", "[", "]", "^", "$", "/", "@", "*", "#", "<", ">",
        "{", "}", "&", "\"", "'", "%", "+", "é", "ñ", "ß", "ж", "ω", "中", "ا", "😀", "\t", ".", ",", "?", "!",
        "^a/b$", "<b>", "\\n", "0", "42"};
    // Between 1 and 60 pieces, each picked uniformly; the space appears three times in the list,
    // so spaces come up more often than other pieces.
    std::uniform_int_distribution<size_t> length(1, 60), pick(0, pieces.size() - 1);
    std::string text;
    for (size_t n = length(random); n > 0; --n)
        text += pieces[pick(random)];
    // A text of only spaces, tabs and line feeds would be refused with 400, like the blank q
    // probe, so a letter is added to keep every random text translatable.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        text += "x";
    return text;
}

// Process figures from /proc.
long statusKb(pid_t pid, const char* field)
{
    // A line such as "VmRSS:\t   1234 kB" gives 1234: atol skips the blanks after the field name
    // and stops at " kB". "Threads:" works the same way with a plain count. Returns 0 when the
    // field or the file is missing, as after the process has gone.
    std::istringstream status(readProcFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return 0;
}

long pssKb(pid_t pid)
{
    // smaps_rollup sums all mappings into one Pss line in kB. Proportional set size shares each
    // shared page among the processes that map it, so the stages' figures can be added without
    // counting shared pages twice. Returns 0 when unreadable.
    std::istringstream rollup(readProcFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Pss:", 0) == 0)
            return std::atol(line.c_str() + 4);
    return 0;
}

// Names starting with a dot are skipped, which leaves out "." and ".."; on /proc/<pid>/fd each
// remaining entry is one open descriptor. Returns 0 when the folder cannot be opened.
int countEntries(const std::string& folder)
{
    int n = 0;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

char processState(pid_t pid)
{
    const std::string text = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may itself contain spaces or ')', so the last ')' is
    // searched; the state letter comes one space after it. Gives '?' when the file is unreadable
    // or too short.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

std::string commandOf(pid_t pid)
{
    // The file holds the command name and a line feed, which getline drops; the result is empty if
    // the process is gone.
    std::istringstream in(readProcFile("/proc/" + std::to_string(pid) + "/comm"));
    std::string name;
    std::getline(in, name);
    return name;
}

struct Snapshot
{
    double atSeconds = 0;
    long serviceRssKb = 0;
    long servicePssKb = 0;
    // Summed only over live children; zombies are counted apart and add nothing here.
    long stagesPssKb = 0;
    int stages = 0;
    int zombies = 0;
    int threads = 0;
    int openFiles = 0;
};

// The service's own figures come from its status, smaps_rollup and fd folder; each child from
// childProcesses counts either as a zombie or as a live stage with its PSS.
Snapshot snapshot(const ServiceProcess& service, Clock::time_point origin)
{
    Snapshot s;
    const pid_t pid = service.processId();
    s.atSeconds = std::chrono::duration<double>(Clock::now() - origin).count();
    s.serviceRssKb = statusKb(pid, "VmRSS:");
    s.servicePssKb = pssKb(pid);
    s.threads = static_cast<int>(statusKb(pid, "Threads:"));
    s.openFiles = countEntries("/proc/" + std::to_string(pid) + "/fd");
    for (pid_t child : service.childProcesses())
    {
        if (processState(child) == 'Z')
        {
            ++s.zombies;
            continue;
        }
        ++s.stages;
        s.stagesPssKb += pssKb(child);
    }
    return s;
}

// The first three fields of /proc/loadavg, the 1-, 5- and 15-minute load averages, joined by
// spaces.
std::string loadAverage()
{
    std::istringstream in(readProcFile("/proc/loadavg"));
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Figures one client thread gathers; merged at the end.
struct Tally
{
    // Each client thread owns one Tally and writes only to it, so no lock is needed; main merges
    // them only after every thread has been joined.
    std::map<std::string, long> outcomes; // "family: outcome" -> count
    // One list per family, indexed by the enum's value; raw-byte latencies include waiting, up to
    // 7 s, for the service to close the connection.
    std::vector<double> latencyMs[static_cast<int>(Family::count)];
    long requests = 0;
    // Counts only answers to stable probes; correct counts those among them that matched the quiet
    // pass exactly.
    long checked = 0;
    long correct = 0;
    std::vector<std::string> faults; // the first few wrong answers, for the log

    // Adds counts and concatenates latency lists; faults are moved out of other and kept up to 40
    // in all, each thread having already stopped at 10 of its own.
    void merge(Tally& other)
    {
        for (const auto& [k, v] : other.outcomes)
            outcomes[k] += v;
        for (int f = 0; f < static_cast<int>(Family::count); ++f)
            latencyMs[f].insert(latencyMs[f].end(), other.latencyMs[f].begin(), other.latencyMs[f].end());
        requests += other.requests;
        checked += other.checked;
        correct += other.correct;
        for (auto& fault : other.faults)
            if (faults.size() < 40)
                faults.push_back(std::move(fault));
    }
};

std::string shortened(const std::string& text, size_t length = 160)
{
    // Texts longer than length keep their first length bytes and get an ellipsis; line breaks
    // become spaces so each fault prints on one log line.
    std::string out = text.size() > length ? text.substr(0, length) + "…" : text;
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// How an answer that is not the quiet pass's went wrong, named for the figures.
std::string kindOfFailure(const Reply& reply)
{
    // A transport error is named first; otherwise the status, with the responseDetails text when
    // fieldAfter finds one in the body.
    if (!reply.error.empty())
        return "transport: " + reply.error;
    const std::string details = polyglade::test::fieldAfter(reply.body, "responseDetails");
    return "status " + std::to_string(reply.status) + (details.empty() ? "" : " \"" + details + "\"");
}

// Takes the values by copy, so sorting leaves the tally's list as it is.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is p times (n-1), rounded half up: with 5 values, 0.99 gives 4.46 and so index 4,
    // the largest; with 4 values the median gives index 2, the upper of the two middle values.
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5))];
}

bool parseOptions(int argc, char** argv, Options& options)
{
    // Every option takes a value, skipped by ++i at the end of the loop.
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        // A value that is not a number reads as 0, which fails every check below except that of
        // --kill-every, where 0 means no kills.
        const long value = hasValue ? std::atol(argv[i + 1]) : 0;
        if (a == "--seconds" && hasValue && value > 0)
            options.seconds = static_cast<int>(value);
        else if (a == "--clients" && hasValue && value > 0 && value <= 200)
            options.clients = static_cast<int>(value);
        else if (a == "--max-requests" && hasValue && value > 0)
            options.maxRequests = value;
        else if (a == "--kill-every" && hasValue && value >= 0)
            options.killEverySeconds = static_cast<int>(value);
        else if (a == "--memory-budget" && hasValue && value > 0)
            options.memoryBudgetMegabytes = static_cast<int>(value);
        else
        {
            // An unknown flag, a missing value or a value out of range fails the whole parse, and
            // main then exits with 2.
            std::fprintf(stderr,
                         "usage: bench_service_soak [--seconds N] [--clients N] [--max-requests N] "
                         "[--kill-every SECONDS (0: none)] [--memory-budget MB]\n");
            return false;
        }
        ++i;
    }
    return true;
}

void printSnapshot(const char* label, const Snapshot& s)
{
    // One row of the "Service process" table; the kB figures are shown in MB.
    std::printf("| %s | %.0f s | %.1f MB | %.1f MB | %d | %.1f MB | %d | %d | %d |\n", label, s.atSeconds,
                s.serviceRssKb / 1024.0, s.servicePssKb / 1024.0, s.stages, s.stagesPssKb / 1024.0, s.zombies,
                s.threads, s.openFiles);
}
}

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return 2;
    // Writing to a socket the service has closed would otherwise end the whole program with
    // SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Line buffering prints each report line as soon as it is complete, even when stdout is a file
    // or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::random_device seed;
    std::mt19937 keyRandom(seed());
    static const char keyAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // 43 characters from a 64-character alphabet; since 64 divides 2^32, taking mt19937's 32-bit
    // output modulo 64 picks each character equally often.
    for (int i = 0; i < 43; ++i)
        key += keyAlphabet[keyRandom() % 64];

    ServiceProcess service({"--key", key, "--memory-budget", std::to_string(options.memoryBudgetMegabytes)});
    if (!service.started())
        return std::fprintf(stderr, "polyglade-service did not announce its address\n"), 1;
    const int port = service.portNumber();
    const auto origin = Clock::now();

    std::printf("Service soak: %d clients, %d s, at most %ld requests, a stage killed every %d s, "
                "memory budget %d MB; %u cores, load average %s at start\n\n",
                options.clients, options.seconds, options.maxRequests, options.killEverySeconds,
                options.memoryBudgetMegabytes, std::thread::hardware_concurrency(), loadAverage().c_str());
    // Taken before any request is sent, as the baseline of the process table.
    const Snapshot atStart = snapshot(service, origin);

    // --- Quiet pass: one client, every fixed request twice (the second time in reverse
    // order, so the recent languages differ); the answers become the expected ones.
    std::vector<Probe> probes = fixedProbes();
    {
        auto client = makeClient(port, true);
        for (auto& p : probes)
        {
            const Reply r = ask(*client, p);
            // A transport error is stored as -1, which matches no expected status and so stops the
            // run below.
            p.status = r.error.empty() ? r.status : -1;
            p.answer = r.body;
        }
        int unstable = 0;
        // Asks again in reverse order, so each probe follows other requests than the first time,
        // and compares status and body with the first pass.
        for (auto it = probes.rbegin(); it != probes.rend(); ++it)
        {
            const Reply r = ask(*client, *it);
            if (r.status != it->status || r.body != it->answer)
            {
                // The probe stays in the mix, but its answers are no longer counted as right or
                // wrong.
                it->stable = false;
                ++unstable;
                std::printf("quiet pass: \"%s\" answered differently the second time; left unchecked\n",
                            it->label.c_str());
            }
        }
        int unexpected = 0;
        for (const auto& p : probes)
            if (p.status != p.expectedStatus)
            {
                ++unexpected;
                std::printf("quiet pass: \"%s\" got %d, expected %d: %s\n", p.label.c_str(), p.status,
                            p.expectedStatus, shortened(p.answer).c_str());
            }
        // A few answers known by heart, so that the quiet pass itself is not wrong.
        const auto answerOf = [&](const std::string& label) -> std::string {
            for (const auto& p : probes)
                if (p.label == label)
                    return p.answer;
            return "";
        };
        // Three answers are checked by content, so that a quiet pass that is wrong but repeatable
        // cannot become the reference. answerOf("en|es") finds the first such probe, "The house is
        // big.".
        const bool known = answerOf("en|es").find("La casa es grande.") != std::string::npos &&
                           answerOf("detect de").find("\"language\":\"de\"") != std::string::npos &&
                           answerOf("dictionary de|en Haus").find("\"dct-tt\">house</span>") != std::string::npos;
        std::printf("Quiet pass: %zu fixed requests, %d answered differently on a second pass, %d with an "
                    "unexpected status, known answers %s\n\n",
                    probes.size(), unstable, unexpected, known ? "right" : "WRONG");
        // An unexpected status or a wrong known answer ends the run with 1 before any load;
        // unstable probes alone do not.
        if (unexpected > 0 || !known)
            return 1;
    }
    // Taken after the quiet pass has started the pipelines its requests needed.
    const Snapshot warm = snapshot(service, origin);

    // --- The soak itself.
    std::vector<size_t> byFamily[static_cast<int>(Family::count)];
    // Probe indexes by family; randomText and rawBytes stay empty, because their requests are made
    // up while running.
    for (size_t i = 0; i < probes.size(); ++i)
        byFamily[static_cast<int>(probes[i].family)].push_back(i);
    // Relative weight of each family in the mix.
    const std::vector<std::pair<Family, int>> weights = {
        {Family::detect, 22},       {Family::dictionary, 22},   {Family::translateWarm, 24},
        {Family::translateChain, 8}, {Family::translateCold, 1}, {Family::translateLong, 2},
        {Family::malformed, 14},    {Family::randomText, 6},    {Family::rawBytes, 1},
    };
    const std::vector<RawCase> raws = rawCases();

    // Set when the service dies and again after the sampling loop, so that every client leaves its
    // loop.
    std::atomic<bool> stopping{false};
    std::atomic<long> issued{0};
    const auto end = Clock::now() + std::chrono::seconds(options.seconds);
    std::vector<Tally> tallies(static_cast<size_t>(options.clients));
    std::vector<std::thread> clients;
    for (int c = 0; c < options.clients; ++c)
        clients.emplace_back([&, c] {
            Tally& tally = tallies[static_cast<size_t>(c)];
            // Each thread gets its own generator, since mt19937 must not be shared; adding c keeps
            // two threads apart even if random_device gave them the same value.
            std::mt19937 random(static_cast<unsigned>(seed()) + static_cast<unsigned>(c));
            int totalWeight = 0;
            for (const auto& w : weights)
                totalWeight += w.second;
            // Half the clients keep their connection, half open one for every request.
            const bool keepAlive = c % 2 == 0;
            auto client = makeClient(port, keepAlive);
            // The service closes a kept connection after 2 s without a request. A request sent
            // on it just then finds it closed; HTTP clients (libcurl among them) send such a
            // request again on a fresh connection, and so does this one, counting it apart.
            auto lastAnswer = Clock::now();
            const auto askWithRetry = [&](const Probe& p) {
                // Idle means kept alive and more than 1.5 s since the last answer, close to the
                // service's 2 s limit, so only a request that could meet a connection being closed
                // is retried.
                const bool idle = keepAlive && Clock::now() - lastAnswer > std::chrono::milliseconds(1500);
                Reply r = ask(*client, p);
                // One retry only, on a new client, and only for a transport error after idleness;
                // any other error is reported as it is.
                if (!r.error.empty() && idle)
                {
                    ++tally.outcomes["kept connection closed by the service while idle; sent again"];
                    client = makeClient(port, keepAlive);
                    r = ask(*client, p);
                }
                lastAnswer = Clock::now();
                return r;
            };
            // fetch_add counts every loop test, including the one that finds the limit reached, so
            // issued can end above maxRequests by at most the number of clients.
            while (!stopping && Clock::now() < end && issued.fetch_add(1) < options.maxRequests)
            {
                int roll = std::uniform_int_distribution<int>(0, totalWeight - 1)(random);
                Family family = Family::detect;
                for (const auto& w : weights)
                {
                    if (roll < w.second)
                    {
                        family = w.first;
                        break;
                    }
                    roll -= w.second;
                }
                const std::string name = familyName(family);
                const auto started = Clock::now();
                ++tally.requests;
                if (family == Family::rawBytes)
                {
                    const auto& raw = raws[random() % raws.size()];
                    const std::string got = rawExchange(port, raw.bytes, raw.halfClose, 7000);
                    // Only the start of the answer is compared; with no expected start, any answer
                    // or none counts as expected.
                    const bool fine = raw.expectedStart.empty() || got.rfind(raw.expectedStart, 0) == 0;
                    ++tally.outcomes[name + ": " + (fine ? "as expected" : "unexpected answer to " + raw.label)];
                }
                else if (family == Family::randomText)
                {
                    Probe p;
                    static const std::pair<const char*, const char*> directions[] = {
                        {"en", "es"}, {"es", "en"}, {"es", "fr"}, {"fr", "es"}, {"fr", "en"}};
                    // Random texts go only to the first five warm directions, fr|en among them, so
                    // they don't start cold pipelines.
                    const auto& [from, into] = directions[random() % std::size(directions)];
                    p.target = translateTarget(randomText(random), from, into);
                    const Reply r = askWithRetry(p);
                    // Any text of valid UTF-8 gets a translation; blanks alone are refused.
                    const bool fine = r.error.empty() && r.status == 200 &&
                                      r.body.find("\"translatedText\":\"") != std::string::npos;
                    ++tally.outcomes[name + ": " + (fine ? "translated" : kindOfFailure(r))];
                    if (!fine && tally.faults.size() < 10)
                        tally.faults.push_back("random text " + shortened(p.target) + " -> " + kindOfFailure(r));
                    // A transport error may leave the client on a broken connection, so the next
                    // request starts with a new one.
                    if (!r.error.empty())
                        client = makeClient(port, keepAlive);
                }
                else
                {
                    const auto& list = byFamily[static_cast<int>(family)];
                    const Probe& p = probes[list[random() % list.size()]];
                    const Reply r = askWithRetry(p);
                    // Right means no error, the quiet pass's status and a byte-for-byte equal
                    // body.
                    const bool same = r.error.empty() && r.status == p.status && r.body == p.answer;
                    if (p.stable)
                    {
                        ++tally.checked;
                        if (same)
                            ++tally.correct;
                    }
                    std::string outcome;
                    if (same)
                        outcome = p.status == 200 ? "right answer" : "right refusal (" + std::to_string(p.status) + ")";
                    else if (r.error.empty() && r.status == p.status)
                        outcome = "WRONG ANSWER, same status";
                    else
                        outcome = kindOfFailure(r);
                    // Every answer is counted in outcomes, stable or not; only stable probes count
                    // toward checked and correct.
                    ++tally.outcomes[name + ": " + outcome];
                    if (!same && tally.faults.size() < 10)
                        tally.faults.push_back(p.label + " -> " + kindOfFailure(r) + ": " + shortened(r.body) +
                                               " (expected " + std::to_string(p.status) + ": " +
                                               shortened(p.answer) + ")");
                    if (!r.error.empty())
                        client = makeClient(port, keepAlive);
                }
                // The latency includes the retry, if there was one.
                tally.latencyMs[static_cast<int>(family)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - started).count());
            }
        });

    // Kills one engine stage now and then, and samples the service's memory every second.
    std::vector<Snapshot> samples;
    // Kills per command name, read before the kill, because the process and its /proc entry may be
    // gone right after SIGKILL.
    std::map<std::string, int> killed;
    std::mt19937 killRandom(seed());
    auto nextKill = Clock::now() + std::chrono::seconds(options.killEverySeconds);
    std::vector<std::string> loads;
    int deadService = 0;
    // The main thread samples once a second until the time is up, the request limit is reached or
    // the service dies.
    while (Clock::now() < end && issued.load() < options.maxRequests)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        samples.push_back(snapshot(service, origin));
        // At one sample a second, this records the load average about every 30 s.
        if (samples.size() % 30 == 0)
            loads.push_back(loadAverage());
        if (!service.isAlive())
        {
            deadService = 1;
            stopping = true;
            break;
        }
        if (options.killEverySeconds > 0 && Clock::now() >= nextKill)
        {
            // The next kill is planned from now, so a late check never leads to kills in quick
            // succession.
            nextKill = Clock::now() + std::chrono::seconds(options.killEverySeconds);
            std::vector<pid_t> live;
            // Zombies are left out, since they have already exited.
            for (pid_t child : service.childProcesses())
                if (processState(child) != 'Z')
                    live.push_back(child);
            if (!live.empty())
            {
                const pid_t victim = live[killRandom() % live.size()];
                const std::string command = commandOf(victim);
                // Counted only if the signal was delivered; the stage may have exited between the
                // listing and the kill.
                if (kill(victim, SIGKILL) == 0)
                    ++killed[command];
            }
        }
    }
    // Also needed when the loop ended on the request limit; join then waits for each thread's
    // request in flight, up to the client's read timeout.
    stopping = true;
    for (auto& t : clients)
        t.join();
    const double soakSeconds = std::chrono::duration<double>(Clock::now() - origin).count();

    Tally total;
    for (auto& t : tallies)
        total.merge(t);

    // --- After the load: every fixed request once more, quietly, and the process's state.
    int wrongAfter = 0;
    // Skipped when the service is gone; wrongAfter then stays 0, and the verdict fails through
    // aliveAtEnd instead.
    if (service.isAlive())
    {
        auto client = makeClient(port, true);
        for (const auto& p : probes)
        {
            const Reply r = ask(*client, p);
            // Unstable probes are sent but not judged.
            if (p.stable && (r.status != p.status || r.body != p.answer))
            {
                ++wrongAfter;
                std::printf("after the soak: \"%s\" -> %s: %s\n", p.label.c_str(), kindOfFailure(r).c_str(),
                            shortened(r.body).c_str());
            }
        }
    }
    // Idle connections and killed stages settle within the keep-alive timeout.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Snapshot atEnd = snapshot(service, origin);
    const bool aliveAtEnd = service.isAlive();

    // --- Report.
    std::printf("## Requests\n\n%ld requests in %.0f s of load (%.0f a second) from %d clients; "
                "load average during the run: %s\n\n",
                total.requests, static_cast<double>(options.seconds), total.requests / static_cast<double>(options.seconds),
                options.clients, [&] {
                    std::string all;
                    for (const auto& l : loads)
                        all += (all.empty() ? "" : "; ") + l;
                    // A run shorter than 30 samples recorded no load, so the current load is
                    // printed instead.
                    return all.empty() ? loadAverage() : all;
                }().c_str());
    std::printf("| Family | Requests | Median | 99th percentile | Longest |\n|---|---|---|---|---|\n");
    for (int f = 0; f < static_cast<int>(Family::count); ++f)
    {
        const auto& l = total.latencyMs[f];
        // Families with no requests show 0 in every column.
        std::printf("| %s | %zu | %.1f ms | %.1f ms | %.0f ms |\n", familyName(static_cast<Family>(f)), l.size(),
                    percentile(l, 0.5), percentile(l, 0.99), l.empty() ? 0.0 : *std::max_element(l.begin(), l.end()));
    }
    std::printf("\n## Outcomes\n\n| Outcome | Count |\n|---|---|\n");
    for (const auto& [k, v] : total.outcomes)
        std::printf("| %s | %ld |\n", k.c_str(), v);
    std::printf("\nFixed requests checked against the quiet pass: %ld, right: %ld, wrong: %ld; "
                "after the soak, wrong: %d of %zu\n",
                total.checked, total.correct, total.checked - total.correct, wrongAfter, probes.size());
    if (!total.faults.empty())
    {
        std::printf("\nFirst wrong answers:\n");
        for (const auto& f : total.faults)
            std::printf("- %s\n", f.c_str());
    }
    std::printf("\n## Engine stages killed\n\n");
    int kills = 0;
    for (const auto& [command, n] : killed)
    {
        std::printf("- %s: %d\n", command.c_str(), n);
        kills += n;
    }
    std::printf("%d in all\n", kills);

    std::printf("\n## Service process\n\n| When | At | RSS | PSS | Stages | Stages' PSS | Zombies | Threads | Open files |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    printSnapshot("start", atStart);
    printSnapshot("after the quiet pass (warm)", warm);
    if (!samples.empty())
    {
        // Highest service RSS over all samples; with equal values the first sample is kept.
        Snapshot peak = samples.front();
        for (const auto& s : samples)
            if (s.serviceRssKb > peak.serviceRssKb)
                peak = s;
        printSnapshot("highest RSS during the soak", peak);
        // max_element keeps the first sample with the most open files.
        const Snapshot& mostFiles = *std::max_element(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
            return a.openFiles < b.openFiles;
        });
        printSnapshot("most open files during the soak", mostFiles);
        printSnapshot("last sample of the soak", samples.back());
    }
    printSnapshot("end, after the final pass", atEnd);
    std::printf("\nOver time (seconds since start: service RSS / stages' PSS, MB):");
    double nextReport = 0;
    // A sample is printed only once 20 s have passed since the last printed one, so with samples a
    // second apart, roughly every 20 s.
    for (const auto& s : samples)
        if (s.atSeconds >= nextReport)
        {
            std::printf(" %.0f s: %.1f / %.0f;", s.atSeconds, s.serviceRssKb / 1024.0, s.stagesPssKb / 1024.0);
            nextReport = s.atSeconds + 20;
        }
    std::printf("\n");
    std::printf("\nService alive at the end: %s%s; run took %.0f s\n", aliveAtEnd ? "yes" : "NO",
                deadService ? " (it died during the soak)" : "", soakSeconds);

    // Only liveness and the fixed requests decide the verdict; outcomes of random texts, raw bytes
    // and kills are reported but never fail the run.
    const bool passed = aliveAtEnd && wrongAfter == 0 && total.correct == total.checked;
    std::printf("Verdict: %s\n", passed ? "every well-formed fixed request got its quiet-pass answer"
                                        : "FAULTS (see above)");
    return passed ? 0 : 1;
}
