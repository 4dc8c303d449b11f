// Measures the local translation service against apertium-apy, the Apertium project's own
// HTTP server, in one run on this machine: both servers are started here on 127.0.0.1,
// asked the same sentences over keep-alive HTTP, and stopped at the end. Every loop is
// bounded by a count or a few seconds.
//
//   bench_service [--quick]

#include "DictionaryLibrary.h"
#include "FreeDictDictionary.h"
#include "LanguageDetector.h"
#include "MappedFile.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The servers and the program are spawned with this process's environment through this pointer, so
// a HOME set later with setenv reaches every child spawned after it.
extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// Twenty English sentences. The warm runs of the new directions index the first ten, and the
// detection workers pick one by thread number modulo the count, so both rely on at least ten
// entries.
const std::vector<std::string> sentences = {
    "The house is big.",
    "I would like to book a table for two people tonight.",
    "The train to the airport leaves every twenty minutes.",
    "She has been working at the hospital for three years.",
    "Please send me the report before the meeting on Friday.",
    "We walked along the river until the sun went down.",
    "The children are playing in the garden behind the school.",
    "My brother bought a new car last week.",
    "It is raining, so we will stay at home today.",
    "The museum is closed on Mondays and public holidays.",
    "Could you tell me where the nearest pharmacy is?",
    "The government announced new measures to reduce traffic in the city.",
    "He reads the newspaper every morning with a cup of coffee.",
    "Our teacher explained the lesson very clearly.",
    "The price of bread has gone up again this year.",
    "They decided to move to a smaller town near the coast.",
    "I forgot my keys in the office yesterday.",
    "The concert starts at eight o'clock in the evening.",
    "Many people prefer to travel by bicycle in summer.",
    "The doctor told him to rest for a few days.",
};

// Swedish for the Swedish-Danish pair, one of the pairs beyond the Romance languages.
const std::vector<std::string> swedishSentences = {
    "Huset är stort.",
    "Jag skulle vilja boka ett bord för två personer i kväll.",
    "Tåget till flygplatsen går var tjugonde minut.",
    "Hon har arbetat på sjukhuset i tre år.",
    "Skicka mig rapporten före mötet på fredag.",
    "Vi gick längs floden tills solen gick ner.",
    "Barnen leker i trädgården bakom skolan.",
    "Min bror köpte en ny bil förra veckan.",
    "Det regnar, så vi stannar hemma i dag.",
    "Museet är stängt på måndagar och helgdagar.",
};

// Short texts for detection, among them languages that have close relatives (Danish and
// Norwegian, Malay and Indonesian, Galician, Macedonian), which cost extra checks.
const std::vector<std::string> detectionTexts = {
    "The museum is closed on Mondays and public holidays.",
    "Das Museum ist montags und an Feiertagen geschlossen.",
    "Filen kunne ikke åpnes fordi den er skadet.",
    "Filen kunne ikke åbnes, fordi den er beskadiget.",
    "Fail tidak dapat dibuka kerana telah rosak.",
    "Berkas tidak dapat dibuka karena sudah rusak.",
    "Non foi posíbel abrir o ficheiro porque está danado.",
    "Датотеката не може да се отвори бидејќи е оштетена.",
    "Le musée est fermé le lundi et les jours fériés.",
    "Музей закрыт по понедельникам и в праздничные дни.",
};

std::string encode(const std::string& text)
{
    // Upper-case hex digits, indexed by a 4-bit value.
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Every byte except ASCII letters and digits becomes '%' plus its high and low nibble, so "a
    // b" gives "a%20b" and a byte 0xC3 gives "%C3". The clients turn httplib's own URL encoding
    // off and send this text as it is.
    for (unsigned char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    return out;
}

// A child started with posix_spawnp whose stdout and stderr go to a pipe read through `output`.
// The destructor calls stop, so each server ends when its Process leaves scope.
struct Process
{
    pid_t pid = -1;
    int output = -1;

    // quiet: the output goes nowhere. A log nobody reads must not fill a pipe, or the
    // process blocks on its next line.
    bool start(const std::vector<std::string>& args, bool quiet = false)
    {
        int fds[2];
        // With O_CLOEXEC the child keeps neither pipe end, except where dup2 places the write end
        // on descriptors 1 and 2; the new descriptors do not carry the flag.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // argv points into the strings of args, which outlive the spawn call. The terminating null
        // is required by posix_spawnp.
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In quiet mode the pipe is still made, but the child writes to /dev/null, so `output`
        // only ever reads end of file.
        if (quiet)
        {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        else
        {
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
            posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        }
        // posix_spawnp searches PATH for args[0], which is how the bare name apertium-apy is
        // found. A nonzero return means no child was started.
        const int failed = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copy of the write end so that reads return end of file once the
        // child has exited, instead of waiting for a writer.
        close(fds[1]);
        output = fds[0];
        // Non-blocking, so drain returns as soon as nothing more is buffered.
        fcntl(output, F_SETFL, O_NONBLOCK);
        return failed == 0;
    }
    // Reads what the process printed so far (its log is not needed, only drained).
    std::string drain()
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        // Stops when read returns 0 (end of file) or -1. On this non-blocking descriptor, -1
        // includes the case where nothing is buffered yet, so the call never waits.
        while ((n = read(output, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    void stop()
    {
        // A Process never started, or already stopped, returns here, so a second call (such as the
        // destructor's) does nothing.
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        // Polls up to 500 times, 10 ms apart (about 5 s), for the child to end on SIGTERM. Reaping
        // it with waitpid keeps it from staying behind as a zombie.
        for (int i = 0; i < 500; ++i)
        {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
            {
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid > 0)
        {
            // Still running after the grace period: SIGKILL, then a blocking waitpid reaps it.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        if (output >= 0)
            close(output);
        output = -1;
    }
    ~Process() { stop(); }
};

// Binds a loopback TCP socket to port 0 so the kernel picks a free port, then reads the port back
// with getsockname. It closes the socket and returns the number for apertium-apy's -p option.
int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Resident set size in kB from /proc/<pid>/status. atol skips the blanks after "VmRSS:" and stops
// at " kB". Returns 0 when the file or the line is absent.
long rssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Returns every process under root, root first, found by reading each process's parent pid from
// /proc.
std::vector<pid_t> descendants(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> all; // pid, parent
    if (DIR* proc = opendir("/proc"))
    {
        while (dirent* entry = readdir(proc))
        {
            // Entries with non-numeric names, such as "self", give atoi 0 and are skipped.
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // The command name in stat sits in parentheses and may itself contain blanks or ')'.
            // Parsing therefore starts after the last ')': first the state letter, then the parent
            // pid.
            const size_t close = text.rfind(')');
            char state;
            int parent;
            if (close != std::string::npos && std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2)
                all.emplace_back(pid, parent);
        }
        closedir(proc);
    }
    // Breadth-first search. result grows while it is walked, so an index loop is used, since
    // push_back could invalidate iterators. Each added pid is later searched for its own children.
    // Root stays at index 0, which is why the process counts below subtract 1.
    std::vector<pid_t> result = {root};
    for (size_t i = 0; i < result.size(); ++i)
        for (const auto& [pid, parent] : all)
            if (parent == result[i])
                result.push_back(pid);
    return result;
}

// Proportional set size: shared pages split among the processes that map them, so the sum
// over a process tree is what the tree costs.
long pssKb(pid_t pid)
{
    // The colon in "Pss:" keeps lines that only begin with "Pss" followed by more letters from
    // matching, so only the total is read. Returns 0 when smaps_rollup cannot be read.
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Pss:", 0) == 0)
            return std::atol(line.c_str() + 4);
    return 0;
}

// Sums PSS over root and all its descendants, that is, the service together with its pipeline
// processes.
long treePssKb(pid_t root)
{
    long total = 0;
    for (pid_t pid : descendants(root))
        total += pssKb(pid);
    return total;
}

// Starts the service with extra options; its port, or 0.
int startService(Process& process, std::vector<std::string> options)
{
    // The program path and "--port 0" go in front of the caller's options. Port 0 lets the service
    // pick its own port, which it then prints.
    options.insert(options.begin(), {POLYGLADE_SERVICE_PROGRAM, "--port", "0"});
    if (!process.start(options))
        return 0;
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // Polls the pipe in 100 ms steps, for up to 15 s, until a newline arrives. drain never blocks,
    // so poll is what does the waiting.
    while (line.find('\n') == std::string::npos && Clock::now() < deadline)
    {
        pollfd p{process.output, POLLIN, 0};
        poll(&p, 1, 100);
        line += process.drain();
    }
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

// One kept-open connection, TCP_NODELAY so small requests are not held back, and no URL encoding
// by httplib, because the paths arrive already encoded by encode.
httplib::Client keepAliveClient(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_url_encode(false);
    client.set_read_timeout(30, 0);
    return client;
}

std::string translateUrl(const std::string& sentence, const std::string& source, const std::string& target)
{
    // %7C is the encoded '|' between the two codes, so fr and en give langpair=fr%7Cen.
    return "/ajax/services/language/translate?v=1.0&q=" + encode(sentence) + "&langpair=" + source + "%7C" + target;
}

// Like treePssKb but with RSS, so pages shared by the service and its pipelines count once per
// process that maps them.
long treeRssKb(pid_t root)
{
    long total = 0;
    for (pid_t pid : descendants(root))
        total += rssKb(pid);
    return total;
}

// Nearest rank with rounding: the index is p*(n-1) rounded. For 20 values, p 0.9 gives 17.1+0.5 →
// 17, the 18th smallest; p 0.5 gives 10, the upper of the two middle values; p 1.0 gives the
// maximum. The vector is taken by copy, so the caller's order stays; an empty vector gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Probes path with a fresh client and a 1 s connection timeout, every 200 ms, until a 200 answer
// or the deadline. Used to wait until apertium-apy answers.
bool waitForHttp(int port, const std::string& path, int seconds)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(1, 0);
        if (auto result = client.Get(path); result && result->status == 200)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The translation with runs of blanks made one and none at the ends: the service removes
// the blanks the engine leaves where it drops a word, apertium-apy keeps them.
std::string translatedText(const std::string& answer)
{
    // The text starts after either `translatedText": "` (18 characters) or the same without the
    // blank (17), and runs to the next double quote.
    const size_t start = answer.find("translatedText\": \"") != std::string::npos
                             ? answer.find("translatedText\": \"") + 18
                             : answer.find("translatedText\":\"") + 17;
    std::string text;
    // A blank is kept only right after a non-blank. This drops leading blanks and shrinks each run
    // to one, so "  la  casa  " becomes "la casa " and the loop below removes the last blank.
    for (char c : answer.substr(start, answer.find('"', start) - start))
        if (c != ' ' || (!text.empty() && text.back() != ' '))
            text += c;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Words for the dictionary: common ones and an even sample of the German-English index.
std::vector<std::string> dictionaryWords(size_t sampled)
{
    // Twenty fixed words come first, so the lookups still have these to time when the index file
    // cannot be opened.
    std::vector<std::string> words = {"Haus", "Hund", "Katze", "Baum", "Wasser", "Zeit", "Arbeit", "Stadt",
                                      "schnell", "gehen", "sprechen", "Freund", "Schule", "Auto", "Buch",
                                      "gro\xC3\x9F", "M\xC3\xA4" "dchen", "Stra\xC3\x9F" "e", "Qwxyzz", "Tisch"};
    polyglade::MappedFile index;
    if (!index.open(polyglade::DictionaryLibrary::defaultFolder() + "/freedict-deu-eng.index"))
        return words;
    // text views the mapped file, so each sampled word is copied into a std::string before index
    // is closed on return.
    const std::string_view text = index.text();
    // Evenly spaced sample points: a 1,000,000-byte index and 480 samples give a step of 2079. For
    // each point, the line after the next newline is taken, and its word is the part before the
    // first tab.
    const size_t step = text.size() / (sampled + 1);
    for (size_t i = 1; i <= sampled; ++i)
    {
        size_t start = text.find('\n', i * step);
        if (start == std::string_view::npos)
            break;
        ++start;
        const std::string_view line = text.substr(start, text.find('\n', start) - start);
        const std::string word(line.substr(0, line.find('\t')));
        // Empty words and lines starting with a blank are skipped.
        if (!word.empty() && word[0] != ' ')
            words.push_back(word);
    }
    return words;
}

// Timings of the same requests to the two servers, filled in turns.
struct Latency
{
    std::vector<double> ours, apy;
};
}

int main(int argc, char** argv)
{
    // --quick shortens the rounds and the time windows throughout.
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 3 : 15;
    // Writing to a socket or pipe whose other end has closed then fails with an error instead of
    // ending the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    // Line-buffered, so each result line appears when printed even when stdout is a file or a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::printf("Local service benchmark (both servers on 127.0.0.1, this machine: %u cores)\n\n",
                std::thread::hardware_concurrency());

    // --- Start both servers -------------------------------------------------------------
    Process ours;
    // No options. A port of 0 means no address was read, and the benchmark stops.
    const int ourPort = startService(ours, {});
    if (ourPort <= 0)
        return std::fprintf(stderr, "polyglade-service did not announce its address\n"), 1;

    Process apy;
    const int apyPort = freePort();
    // Started quiet, since its log is never read, then given up to 60 s to answer /listPairs.
    // Every comparison below checks apyStarted.
    const bool apyStarted = apy.start({"apertium-apy", "-p", std::to_string(apyPort), "/usr/share/apertium/modes"}, true) &&
                            waitForHttp(apyPort, "/listPairs", 60);
    if (!apyStarted)
        std::printf("apertium-apy did not start (is the package installed?); comparison skipped\n\n");

    // Memory before any translation, printed at the end next to the figure after all requests.
    const long ourIdleRss = rssKb(ours.pid);

    // --- Sentence latency, warm, side by side ------------------------------------------
    httplib::Client ourClient("127.0.0.1", ourPort);
    // One client per server, each reusing one connection for all timed requests, with the same
    // settings keepAliveClient applies.
    ourClient.set_keep_alive(true);
    ourClient.set_tcp_nodelay(true);
    ourClient.set_url_encode(false);
    ourClient.set_read_timeout(30, 0);
    httplib::Client apyClient("127.0.0.1", apyPort);
    apyClient.set_keep_alive(true);
    apyClient.set_tcp_nodelay(true);
    apyClient.set_url_encode(false);
    apyClient.set_read_timeout(30, 0);

    const auto ourUrl = [](const std::string& s) {
        return "/ajax/services/language/translate?v=1.0&q=" + encode(s) + "&langpair=en%7Ces";
    };
    const auto apyUrl = [](const std::string& s) { return "/translate?langpair=eng|spa&q=" + encode(s); };

    // Differences are counted in the warm-up pass only, at most once per sentence, only when both
    // answered, and after translatedText has evened out the blanks.
    int disagreements = 0;
    for (const auto& s : sentences) // warm-up: both start their eng-spa pipeline
    {
        const auto a = ourClient.Get(ourUrl(s));
        if (apyStarted)
        {
            const auto b = apyClient.Get(apyUrl(s));
            if (a && b && translatedText(a->body) != translatedText(b->body))
                ++disagreements;
        }
    }

    Latency latency;
    // Each sentence is timed on ours and then on apertium-apy, in turns. Any response counts
    // whatever its status; only a null result is left out.
    for (int round = 0; round < rounds; ++round)
        for (const auto& s : sentences)
        {
            auto start = Clock::now();
            if (ourClient.Get(ourUrl(s)))
                latency.ours.push_back(millisecondsSince(start));
            if (apyStarted)
            {
                start = Clock::now();
                if (apyClient.Get(apyUrl(s)))
                    latency.apy.push_back(millisecondsSince(start));
            }
        }

    // Taken after the timed runs, while the eng-spa pipelines are up. The tree figures add each
    // server's child processes.
    const long ourRss = rssKb(ours.pid), ourTree = treeRssKb(ours.pid);
    const long apyRss = apyStarted ? rssKb(apy.pid) : 0, apyTree = apyStarted ? treeRssKb(apy.pid) : 0;

    std::printf("Sentence translation en->es over HTTP, warm, %zu requests each\n", latency.ours.size());
    std::printf("  %-22s %10s %10s\n", "", "median ms", "p90 ms");
    std::printf("  %-22s %10.2f %10.2f\n", "polyglade-service", percentile(latency.ours, 0.5),
                percentile(latency.ours, 0.9));
    if (apyStarted)
    {
        std::printf("  %-22s %10.2f %10.2f\n", "apertium-apy", percentile(latency.apy, 0.5), percentile(latency.apy, 0.9));
        // Ratios above 1 mean apertium-apy took longer, at the median and at p90.
        std::printf("  %-22s %9.1fx %9.1fx   (goal: at least 3x)\n", "apy / ours",
                    percentile(latency.apy, 0.5) / percentile(latency.ours, 0.5),
                    percentile(latency.apy, 0.9) / percentile(latency.ours, 0.9));
        std::printf("  translations that differ between the two (blanks aside): %d of %zu\n", disagreements,
                    sentences.size());
    }
    std::printf("\nResident memory after the run (eng-spa pipeline running in both)\n");
    std::printf("  %-22s %12s %22s\n", "", "server MB", "server+pipeline MB");
    std::printf("  %-22s %12.1f %22.1f\n", "polyglade-service", ourRss / 1024.0, ourTree / 1024.0);
    if (apyStarted)
    {
        std::printf("  %-22s %12.1f %22.1f\n", "apertium-apy", apyRss / 1024.0, apyTree / 1024.0);
        std::printf("  %-22s %11.1fx %21.1fx   (goal: smaller on both)\n", "apy / ours",
                    static_cast<double>(apyRss) / ourRss, static_cast<double>(apyTree) / ourTree);
    }
    // --- A chained direction, side by side --------------------------------------------
    // fr->en has no pipeline of its own: the service chains fr->es->en in one request;
    // apertium-apy is asked for the two hops one after the other, as its client would.
    if (apyStarted)
    {
        const auto apyHop = [](const std::string& pair, const std::string& text) {
            return "/translate?langpair=" + pair + "&q=" + encode(text);
        };
        // From here each hop waits at most 10 s, so a stalled apertium-apy ends the chained part
        // within that time.
        apyClient.set_read_timeout(10, 0);
        // The second hop is fed the first hop's normalised translation. The lambda is true only
        // when both hops answer 200.
        const auto apyChain = [&](const std::string& text) -> bool {
            const auto first = apyClient.Get(apyHop("fra|spa", text));
            if (!first || first->status != 200)
                return false;
            const auto second = apyClient.Get(apyHop("spa|eng", translatedText(first->body)));
            return second && second->status == 200;
        };
        const std::vector<std::string> french = {
            "La maison est grande.", "Le train part tous les vingt minutes.", "Nous avons marché le long de la rivière.",
            "Le musée est fermé le lundi.", "Mon frère a acheté une nouvelle voiture.", "Il pleut, donc nous restons à la maison."};
        bool chainWorks = true;
        // chainWorks comes last in the conjunction, so every sentence is still tried, but one
        // failure leaves it false and skips the timed rounds. If our request fails, apyChain is
        // not called for that sentence.
        for (const auto& f : french) // warm-up: both start their pipelines
            chainWorks = ourClient.Get(translateUrl(f, "fr", "en")) && apyChain(f) && chainWorks;
        Latency chained;
        // The inner break ends the current round and the loop condition ends the rest. Ours is
        // timed before apertium-apy, so after a break chained.ours can hold one entry more.
        for (int round = 0; round < rounds && chainWorks; ++round)
            for (const auto& f : french)
            {
                auto start = Clock::now();
                if (ourClient.Get(translateUrl(f, "fr", "en")))
                    chained.ours.push_back(millisecondsSince(start));
                start = Clock::now();
                // A server that stops answering ends the comparison instead of the run.
                if (!(chainWorks = apyChain(f)))
                    break;
                chained.apy.push_back(millisecondsSince(start));
            }
        if (!chainWorks)
            std::printf("\nChained direction: apertium-apy stopped answering (a 10 s wait) after %zu chains\n",
                        chained.apy.size());
        // Printed only when at least one chain was timed.
        if (!chained.apy.empty())
        {
            std::printf("\nChained direction fr->es->en over HTTP, warm, %zu requests each\n", chained.ours.size());
            std::printf("  %-22s %10s %10s\n", "", "median ms", "p90 ms");
            std::printf("  %-22s %10.2f %10.2f\n", "polyglade-service", percentile(chained.ours, 0.5),
                        percentile(chained.ours, 0.9));
            std::printf("  %-22s %10.2f %10.2f\n", "apertium-apy (2 hops)", percentile(chained.apy, 0.5),
                        percentile(chained.apy, 0.9));
            std::printf("  %-22s %9.1fx %9.1fx\n", "apy / ours", percentile(chained.apy, 0.5) / percentile(chained.ours, 0.5),
                        percentile(chained.apy, 0.9) / percentile(chained.ours, 0.9));
        }
    }

    // --- A pair beyond the Romance languages: Swedish to Danish ------------------------
    {
        const auto ourSv = [](const std::string& t) {
            return "/ajax/services/language/translate?v=1.0&q=" + encode(t) + "&langpair=sv%7Cda";
        };
        const auto apySv = [](const std::string& t) { return "/translate?langpair=swe|dan&q=" + encode(t); };
        // As for en-es, differences are counted in the warm-up only.
        int differ = 0;
        for (const auto& t : swedishSentences) // warm-up
        {
            const auto a = ourClient.Get(ourSv(t));
            if (apyStarted)
            {
                const auto b = apyClient.Get(apySv(t));
                if (a && b && translatedText(a->body) != translatedText(b->body))
                    ++differ;
            }
        }
        Latency sv;
        // Same interleaving as the en-es rounds: ours, then apertium-apy, per sentence.
        for (int round = 0; round < rounds; ++round)
            for (const auto& t : swedishSentences)
            {
                auto start = Clock::now();
                if (ourClient.Get(ourSv(t)))
                    sv.ours.push_back(millisecondsSince(start));
                if (apyStarted)
                {
                    start = Clock::now();
                    if (apyClient.Get(apySv(t)))
                        sv.apy.push_back(millisecondsSince(start));
                }
            }
        std::printf("\nSentence translation sv->da (swe-dan) over HTTP, warm, %zu requests each\n", sv.ours.size());
        std::printf("  %-22s %10s %10s\n", "", "median ms", "p90 ms");
        std::printf("  %-22s %10.2f %10.2f\n", "polyglade-service", percentile(sv.ours, 0.5), percentile(sv.ours, 0.9));
        if (apyStarted)
        {
            std::printf("  %-22s %10.2f %10.2f\n", "apertium-apy", percentile(sv.apy, 0.5), percentile(sv.apy, 0.9));
            std::printf("  %-22s %9.1fx %9.1fx\n", "apy / ours", percentile(sv.apy, 0.5) / percentile(sv.ours, 0.5),
                        percentile(sv.apy, 0.9) / percentile(sv.ours, 0.9));
            std::printf("  translations that differ between the two (blanks aside): %d of %zu\n", differ,
                        swedishSentences.size());
        }
    }
    // apertium-apy is not asked anything after this point, so it is stopped before the in-process
    // and throughput measurements.
    apy.stop();

    // --- Detection in process: texts per second -----------------------------------------
    {
        // The time check runs only between full passes over the ten texts, so the loop can run up
        // to one pass past the window. Only detections that return a language are counted.
        const auto seconds = std::chrono::milliseconds(quick ? 500 : 2000);
        long done = 0;
        const auto start = Clock::now();
        while (Clock::now() - start < seconds)
            for (const auto& t : detectionTexts)
            {
                done += polyglade::LanguageDetector::detect(t).language.empty() ? 0 : 1;
            }
        // Counted texts divided by elapsed seconds; the microsecond figure is the inverse, so
        // 50,000 texts/s prints 20.0 us each.
        const double rate = done / std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("\nDetection in process, one thread, %zu short texts in turn: %.0f texts/s (%.1f us each)\n",
                    detectionTexts.size(), rate, 1e6 / rate);
    }

    // --- Detection throughput over keep-alive loopback ---------------------------------
    std::printf("\nDetection requests per second, keep-alive loopback (goal: 10,000)\n");
    const auto detectionSeconds = std::chrono::milliseconds(quick ? 1000 : 3000);
    double best = 0;
    // Each thread count gets its own window; the best rate over 1, 2, 4 and 8 threads is printed
    // at the end.
    for (int threads : {1, 2, 4, 8})
    {
        // Atomic, since every worker increments them concurrently.
        std::atomic<long> done{0}, failed{0};
        std::vector<std::thread> workers;
        const auto start = Clock::now();
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                httplib::Client client("127.0.0.1", ourPort);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                client.set_url_encode(false);
                const std::string url = "/ajax/services/language/detect?v=1.0&q=" +
                                        encode(sentences[static_cast<size_t>(t) % sentences.size()]);
                while (Clock::now() - start < detectionSeconds)
                {
                    const auto result = client.Get(url);
                    if (result && result->status == 200)
                        ++done;
                    else
                        ++failed;
                }
            });
        for (auto& w : workers)
            w.join();
        // Elapsed time runs from before the threads were created to after the last join, so thread
        // start-up and the last request past the window are included.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double rate = done / seconds;
        best = std::max(best, rate);
        std::printf("  %d client thread%s %8.0f requests/s (%ld failed)\n", threads, threads == 1 ? ": " : "s:", rate,
                    failed.load());
    }
    std::printf("  best %.0f requests/s (client and server share the %u cores)\n", best,
                std::thread::hardware_concurrency());

    // --- Dictionary lookups --------------------------------------------------------------
    const auto words = dictionaryWords(quick ? 60 : 480);
    std::vector<double> http;
    size_t found = 0;
    for (const auto& word : words)
    {
        const auto start = Clock::now();
        // words holds 60 or 480 sampled index words plus the twenty fixed ones. Every request is
        // timed whether or not the word is found; a page containing "dct-elb" counts as found.
        const auto result = ourClient.Get("/dictionary?langpair=de|en&q=" + encode(word) + "&hl=en");
        http.push_back(millisecondsSince(start));
        if (result && result->body.find("dct-elb") != std::string::npos)
            ++found;
    }
    std::vector<double> cold, warm;
    {
        // One library serves both passes: pass 0 times each word's first lookup, pass 1 the same
        // words again. The library is destroyed at the end of this block.
        polyglade::DictionaryLibrary library;
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& word : words)
            {
                const auto start = Clock::now();
                const auto senses = library.lookup("de", "en", word);
                (pass == 0 ? cold : warm).push_back(millisecondsSince(start));
            }
    }
    std::printf("\nDictionary lookups German-English, %zu words (%zu found) (goal: median under 1 ms)\n", words.size(),
                found);
    std::printf("  in process, first time  median %.3f ms  p90 %.3f ms\n", percentile(cold, 0.5), percentile(cold, 0.9));
    std::printf("  in process, again       median %.3f ms  p90 %.3f ms\n", percentile(warm, 0.5), percentile(warm, 0.9));
    std::printf("  over HTTP (page)        median %.3f ms  p90 %.3f ms\n", percentile(http, 0.5), percentile(http, 0.9));

    std::printf("\nService resident memory, the service process alone (goal: under 30 MB)\n");
    std::printf("  after start             %.1f MB\n", ourIdleRss / 1024.0);
    std::printf("  after all of the above  %.1f MB\n", rssKb(ours.pid) / 1024.0);

    // --- A cold and a warm direction ----------------------------------------------------
    {
        std::vector<double> coldStarts, warmRuns;
        // Directions not requested earlier in this run, so each first request times a pipeline
        // start.
        const std::vector<std::pair<std::string, std::string>> fresh = {{"es", "pt"}, {"pt", "es"}, {"es", "gl"},
                                                                        {"gl", "es"}, {"ca", "es"}};
        for (const auto& [source, target] : fresh)
        {
            auto start = Clock::now();
            const auto first = ourClient.Get(translateUrl("La casa es grande.", source, target));
            if (first && first->status == 200)
                coldStarts.push_back(millisecondsSince(start));
            for (int i = 0; i < 10; ++i)
            {
                start = Clock::now();
                // The ten warm requests reuse the first ten English sentences, whatever the source
                // language.
                if (ourClient.Get(translateUrl(sentences[static_cast<size_t>(i)], source, target)))
                    warmRuns.push_back(millisecondsSince(start));
            }
        }
        std::printf("\nA direction's first request (its pipeline starts) and the ones after, %zu directions\n",
                    coldStarts.size());
        // A percentile of 1.0 yields the largest value.
        std::printf("  cold   median %.1f ms  max %.1f ms   (was ~65 ms)\n", percentile(coldStarts, 0.5),
                    percentile(coldStarts, 1.0));
        std::printf("  warm   median %.1f ms  p90 %.1f ms\n", percentile(warmRuns, 0.5), percentile(warmRuns, 0.9));
    }
    // Stopped before the memory section. PSS splits shared pages among every process that maps
    // them, so a second service still running would lower the figures of the fresh one.
    ours.stop();

    // --- Memory with many directions used, and at rest -----------------------------------
    // A fresh service with the default resting: idle pipelines close after a minute, warm
    // ones keep within the memory budget.
    const int idleSeconds = quick ? 5 : 60;
    Process resting;
    // --idle-close gets idleSeconds: 5 with --quick, otherwise 60. The wait below runs 2 s past
    // it.
    const int restingPort = startService(resting, {"--idle-close", std::to_string(idleSeconds)});
    if (restingPort <= 0)
        return std::fprintf(stderr, "cannot start polyglade-service\n"), 1;
    auto restingClient = keepAliveClient(restingPort);
    // PSS of the fresh service before any direction is used.
    const long startPss = treePssKb(resting.pid);
    const std::vector<std::pair<std::string, std::string>> directions = {
        {"en", "es"}, {"es", "en"}, {"en", "ca"}, {"ca", "en"}, {"es", "ca"}, {"ca", "es"},
        {"es", "pt"}, {"pt", "es"}, {"es", "gl"}, {"gl", "es"}, {"fr", "es"}, {"es", "fr"}};
    std::printf("\nService memory (PSS, service and its pipelines) by directions used, default budget 400 MB,\n"
                "3 s after the last of them\n");
    std::printf("  after start            %7.1f MB\n", startPss / 1024.0);
    size_t used = 0;
    // used persists across the counts, so each pass adds only the directions beyond the previous
    // count: 2, then 4 more, then 6 more, each requested once. The printed process count is the
    // tree minus the service itself.
    for (size_t count : {2u, 6u, 12u})
    {
        for (; used < count; ++used)
            restingClient.Get(translateUrl("The house is big.", directions[used].first, directions[used].second));
        // The budget is kept in the background, right after each start; give it a moment.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::printf("  %2zu directions used     %7.1f MB  (%zu processes)\n", count, treePssKb(resting.pid) / 1024.0,
                    descendants(resting.pid).size() - 1);
    }
    // The rest period below is measured from this last request to the resting service.
    const auto lastRequest = Clock::now();

    // The program as a user runs it: started with its own service, on an X display.
    Process program;
    // The program is looked for next to the service binary: everything up to the last '/' of its
    // path, plus "Polyglade".
    const std::string programPath =
        std::string(POLYGLADE_SERVICE_PROGRAM).substr(0, std::string(POLYGLADE_SERVICE_PROGRAM).rfind('/')) + "/Polyglade";
    char homeTemplate[] = "/tmp/polyglade-bench-XXXXXX";
    // && short-circuits, so the temporary home is created only when DISPLAY is set and the program
    // is executable. mkdtemp replaces the XXXXXX in homeTemplate in place.
    const bool haveDisplay = std::getenv("DISPLAY") != nullptr && access(programPath.c_str(), X_OK) == 0 &&
                             mkdtemp(homeTemplate) != nullptr;
    if (haveDisplay)
    {
        // The program gets a fresh, empty home. The variable stays set for this process and for
        // any child spawned later.
        setenv("HOME", homeTemplate, 1);
        program.start({programPath});
    }

    // Sleeps until idleSeconds + 2 s after the last request, so the idle close has had its time.
    std::this_thread::sleep_until(lastRequest + std::chrono::seconds(idleSeconds + 2));
    const long restedPss = treePssKb(resting.pid);
    std::printf("\nAt rest, %d s after the last request (goal: program and service together at most 40 MB)\n",
                idleSeconds + 2);
    std::printf("  service that answered all of the above  %7.1f MB  (%zu processes)\n", restedPss / 1024.0,
                descendants(resting.pid).size() - 1);
    // The framework's single-instance lock is machine-wide (/var/tmp): another running
    // Polyglade makes this one end at once.
    const bool programRuns = haveDisplay && program.pid > 0 && waitpid(program.pid, nullptr, WNOHANG) == 0;
    // programRuns holds only when waitpid with WNOHANG returned 0, meaning the program had not
    // ended.
    if (haveDisplay && !programRuns)
        std::printf("  (the program ended at once: another Polyglade runs on this machine; not measured)\n");
    if (programRuns)
    {
        long programPss = 0, ownServicePss = 0;
        // The program's own PSS is kept apart from its descendants' PSS, which make up its own
        // service.
        for (pid_t pid : descendants(program.pid))
            (pid == program.pid ? programPss : ownServicePss) += pssKb(pid);
        std::printf("  the program (Polyglade)                 %7.1f MB\n", programPss / 1024.0);
        std::printf("  the program's own service, unused       %7.1f MB\n", ownServicePss / 1024.0);
        // Adds the resting service measured above, not the program's own unused service.
        std::printf("  program + the service above            %7.1f MB\n", (programPss + restedPss) / 1024.0);
    }
    else if (!haveDisplay)
        std::printf("  (the program needs an X display and the built program: not measured)\n");
    if (haveDisplay)
    {
        // stop also reaps the program, and the temporary home is removed after it.
        program.stop();
        std::filesystem::remove_all(homeTemplate);
    }
    resting.stop();

    // --- An online engine's added latency, against a scripted peer -----------------------
    // The peer is a fake LibreTranslate server on 127.0.0.1 that answers at once; the time
    // the service adds is its own request handling plus the second HTTP exchange.
    {
        // The peer runs in this process. Its handler answers any POST to /translate with the
        // body's length as the translated text, so a 60-byte body gives {"translatedText":"60"}.
        httplib::Server peer;
        // Headers and body in one go, as servers in front of LibreTranslate send them; with
        // Nagle's algorithm on the peer every answer waits some 40 ms for an acknowledgement.
        peer.set_tcp_nodelay(true);
        peer.Post("/translate", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("{\"translatedText\":\"" + std::to_string(request.body.size()) + "\"}",
                                 "application/json");
        });
        // The port is chosen on loopback when binding. listen_after_bind blocks, so it runs on its
        // own thread until peer.stop.
        const int peerPort = peer.bind_to_any_port("127.0.0.1");
        std::thread peerThread([&] { peer.listen_after_bind(); });
        char folder[] = "/tmp/polyglade-bench-XXXXXX";
        // mkdtemp fills in folder in place, so the later rmdir(folder) removes the directory made
        // here. The engines file names the peer's address and a key.
        const std::string settingsPath = std::string(mkdtemp(folder)) + "/engines";
        std::ofstream(settingsPath) << "engine = libretranslate\naddress = http://127.0.0.1:" << peerPort
                                    << "\nkey = bench-key\n";
        // Readable and writable by the owner only.
        chmod(settingsPath.c_str(), 0600);

        Process online;
        int onlinePort = 0;
        // Same start-up reading as startService, with --engines pointing at the file above.
        // onlinePort stays 0 if the start or the printed address fails.
        if (online.start({POLYGLADE_SERVICE_PROGRAM, "--port", "0", "--engines", settingsPath}))
        {
            std::string line;
            const auto deadline = Clock::now() + std::chrono::seconds(15);
            while (line.find('\n') == std::string::npos && Clock::now() < deadline)
            {
                pollfd p{online.output, POLLIN, 0};
                poll(&p, 1, 100);
                line += online.drain();
            }
            const size_t colon = line.rfind(':');
            onlinePort = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        }
        if (onlinePort > 0)
        {
            httplib::Client viaService("127.0.0.1", onlinePort), direct("127.0.0.1", peerPort);
            for (auto* client : {&viaService, &direct})
            {
                client->set_keep_alive(true);
                client->set_tcp_nodelay(true);
                client->set_url_encode(false);
            }
            std::vector<double> through, straight;
            const int count = quick ? 100 : 1000;
            // 20 extra rounds: the first 20 pairs are left out as warm-up. The number appended to
            // the text makes each request's text different.
            for (int i = 0; i < count + 20; ++i)
            {
                const std::string text = "Das Haus ist gro\xC3\x9F " + std::to_string(i);
                auto start = Clock::now();
                const auto a = viaService.Get("/ajax/services/language/translate?v=1.0&q=" + encode(text) +
                                              "&langpair=de%7Cen");
                const double viaMs = millisecondsSince(start);
                start = Clock::now();
                // The JSON body is joined by hand; these texts contain no quotes or backslashes.
                const auto b = direct.Post("/translate", "{\"q\":\"" + text + "\",\"source\":\"de\",\"target\":\"en\"}",
                                           "application/json");
                const double directMs = millisecondsSince(start);
                // Kept only as a pair, when both requests answered, so through and straight stay
                // the same length.
                if (i >= 20 && a && a->status == 200 && b)
                {
                    through.push_back(viaMs);
                    straight.push_back(directMs);
                }
            }
            std::printf("\nOnline engine (scripted LibreTranslate peer on loopback), de->en, %zu requests\n",
                        through.size());
            std::printf("  through the service     median %.3f ms  p90 %.3f ms\n", percentile(through, 0.5),
                        percentile(through, 0.9));
            std::printf("  the peer asked directly median %.3f ms  p90 %.3f ms\n", percentile(straight, 0.5),
                        percentile(straight, 0.9));
            // A difference of medians, not the median of per-request differences.
            std::printf("  added by the service    median %.3f ms\n", percentile(through, 0.5) - percentile(straight, 0.5));
        }
        else
            std::printf("\nOnline engine: the service with --engines did not start; skipped\n");
        // Cleanup: the service is stopped first, then the file and folder are removed. peer.stop
        // makes listen_after_bind return, so the join can finish.
        online.stop();
        std::remove(settingsPath.c_str());
        rmdir(folder);
        peer.stop();
        peerThread.join();
    }
    return 0;
}
