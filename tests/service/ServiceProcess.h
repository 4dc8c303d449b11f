#pragma once
#include <httplib.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace polyglade::test
{
// A real polyglade-service process on 127.0.0.1 and a free port (it is started with
// --port 0 and tells its address on its first line). Stopped with SIGTERM when the object
// goes, killed if it does not end within a few seconds.
class ServiceProcess
{
public:
    explicit ServiceProcess(std::vector<std::string> extraArguments = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool started() const { return port > 0; }
    int portNumber() const { return port; }
    pid_t processId() const { return pid; }
    const std::string& announcement() const { return firstLine; }

    // GET of a path and query written exactly as given (no encoding added).
    httplib::Result get(const std::string& pathAndQuery) const;
    httplib::Client client() const;

    bool isAlive() const;
    // SIGTERM, then the exit status (or -1 when it had to be killed).
    int stop();

    // Processes whose parent is the service (its engine pipelines).
    std::vector<pid_t> childProcesses() const;

    struct Outcome
    {
        int exitStatus = -1;
        std::string output; // stdout and stderr
    };
    // Runs the program with arguments to its end (at most timeoutSeconds), for start-up
    // refusals and --help.
    static Outcome runToEnd(const std::vector<std::string>& arguments, int timeoutSeconds = 10);

private:
    pid_t pid = -1;
    int port = -1;
    int stdoutPipe = -1;
    std::string firstLine;
};

// The whole of a small file under /proc, or "" when it cannot be read. A process that ends
// while its file is read makes the read fail (ESRCH), which a std::ifstream reports by
// throwing.
std::string readProcFile(const std::string& path);

// Percent-encoding as the client does it: letters and digits stay, every other byte of the
// UTF-8 text becomes %XX.
std::string encodeLikeClient(const std::string& utf8);

// The client's reading of a translation answer: the text after the first `":"`, cut at the
// first `",` or else at the first `"}`.
std::string translatedTextLikeClient(const std::string& answer);
// The text between `marker":"` and the next double quote, or "" when the marker is absent.
std::string fieldAfter(const std::string& answer, const std::string& marker);
}
