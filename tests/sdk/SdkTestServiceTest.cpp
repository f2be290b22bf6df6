// The loopback services the runtime's tests talk to, in process and as the sdk_test_service
// executable.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/net/CurlTransport.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "support/EngineFixture.h"
#include "support/sdk/SdkTestService.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn below so the
// child gets the same environment as the test.
extern char** environ;

namespace {

using nwtest::SdkTestService;
using Answer = SdkTestService::Answer;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Blocking GETs and POSTs over the real transport, bounded in time.
struct Client {
    // Declared before client because client is built from it. The test keeps its own pointer so
    // that finish can wait on the transport directly.
    std::shared_ptr<plat::CurlTransport> curl = std::make_shared<plat::CurlTransport>();
    plat::HttpClient client{curl};
    // Drives the request from the calling thread by alternating a short wait on the transport with
    // a poll of the client until the request is done. A null request, or one still open after 10
    // seconds, comes back as status 0 with the error "no answer", so a dead service fails an
    // expectation instead of hanging the test.
    plat::HttpResponse finish(const plat::HttpRequestPtr& req) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (req && !req->isDone() && std::chrono::steady_clock::now() < end) {
            curl->wait(5);
            client.poll();
        }
        return req && req->isDone() ? req->response() : plat::HttpResponse{0, {}, {}, "no answer"};
    }
    plat::HttpResponse get(const std::string& url) { return finish(client.get(url)); }
    plat::HttpResponse post(const std::string& url, const std::string& body) {
        // Every raw POST carries the isEncrypt header, masked body or not. The log test below
        // reads it back from the second request.
        return finish(client.postRaw(url, body, "application/octet-stream", {{"isEncrypt", "1"}}));
    }
    plat::HttpResponse postForm(const std::string& url, const plat::HttpForm& form) {
        return finish(client.postForm(url, form));
    }
};

TEST(SdkTestService, AnswersInTurnWithTheLastRepeatingAndKeepsEachRequest) {
    SdkTestService service;
    ASSERT_TRUE(service.running());
    // Two answers serve three GETs: 500, then the JSON body, then the JSON body again because the
    // last answer repeats.
    service.answerTessel({Answer::status(500, "down"), Answer::ok("{\"code\":1}")});
    Client c;
    // The values hold escapes that would break a parser that decodes before it splits: %26 is an
    // ampersand, %23 a hash, and %E4%B8%AD three UTF-8 bytes of one character. The target must
    // keep them as sent while the query pairs hold the decoded text, and an empty value still
    // makes a pair.
    const char* query = "?gameid=407&uid=a%26b%20c%23&qudao=%E4%B8%AD&empty=";
    EXPECT_EQ(c.get(service.tesselUrl() + query).status, 500);
    EXPECT_EQ(c.get(service.tesselUrl() + query).body, "{\"code\":1}");
    EXPECT_EQ(c.get(service.tesselUrl()).body, "{\"code\":1}");
    EXPECT_EQ(c.get(service.batchUrl()).status, 404); // not scripted
    auto rec = service.tesselRequests();
    // Three and not four: the 404 went to the batch path, which is kept apart from these requests.
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].target, std::string("/h5/getdata/") + query);
    EXPECT_EQ(rec[0].query,
              (Pairs{{"gameid", "407"}, {"uid", "a&b c#"}, {"qudao", "\xe4\xb8\xad"}, {"empty", ""}}));
    EXPECT_TRUE(rec[2].query.empty());
    EXPECT_FALSE(rec[0].header("Host").empty());
}

TEST(SdkTestService, LoadAnswersTakesAWholeDescriptionOrNothing) {
    SdkTestService service;
    std::string why;
    // A body may be a JSON value, sent as its dumped text, or a plain string, sent as it stands.
    // The second answer has no status and the first batch answer no body, so both fields are
    // optional.
    EXPECT_TRUE(service.loadAnswers(plat::Json::parse(R"({"/h5/getdata/":[{"body":{"code":"1"}}],
        "/batchdataupload":[{"status":503},{"body":"ok"}]})"),
                                    why))
        << why;
    // Each entry breaks one rule. The last is the important one: its first path is valid and only
    // the second is wrong, so a loader that applied paths as it read them would leave "changed"
    // behind.
    const char* bad[] = {
        R"([])",
        R"({"h5":[{"body":"x"}]})",
        R"({"/h5/getdata/":[]})",
        R"({"/h5/getdata/":[{"status":"200"}]})",
        R"({"/h5/getdata/":[{"stall":-1}]})",
        R"({"/batchdataupload":[{"slow":"1"}]})",
        R"({"/h5/getdata/":[{"body":"changed"}],"/x":[7]})",
    };
    for (const char* text : bad) {
        // Cleared each time so that a message left by the previous entry cannot pass for this
        // one's.
        why.clear();
        EXPECT_FALSE(service.loadAnswers(plat::Json::parse(text), why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    Client c;
    // Still the answers of the first load, and still at their first position, after seven refused
    // loads.
    EXPECT_EQ(c.get(service.tesselUrl()).body, "{\"code\":\"1\"}");
    EXPECT_EQ(c.post(service.batchUrl(), "x").status, 503);
    EXPECT_EQ(c.post(service.batchUrl(), "x").body, "ok");
}

// The executable: started with posix_spawn, its stdout read for the port.
class SdkTestServiceProcess : public ::testing::Test {
  protected:
    void TearDown() override {
        // The guard matters because kill with -1 would signal every process the user may signal.
        // waitExit sets pid back to -1 once it has collected the child, so only a child that is
        // still owned is killed, and waitpid then reaps it.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        // Closes the pipe's read end too, since fdopen took over the descriptor.
        if (out) fclose(out);
    }
    // Starts it and reads the port line; false when it does not come.
    bool start(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child the pipe's write end becomes stdout. The read end is closed there because
        // only the parent reads.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), NW_SDK_TEST_SERVICE);
        std::vector<char*> argv;
        // The pointers are taken only after the program name has been inserted at the front, since
        // the insert may move the strings. args is a by-value copy and outlives the spawn call.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid, NW_SDK_TEST_SERVICE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end. While it is open, fgets would never see
        // the end of the pipe when the child exits without printing a port, and start would block.
        close(fds[1]);
        out = fdopen(fds[0], "r");
        // Tested only after the clean-up above, so a failed spawn leaks neither the file actions
        // nor the write end. posix_spawn returns its error code directly and does not use errno
        // for it.
        if (rc != 0 || !out) return false;
        char line[64] = {};
        if (!fgets(line, sizeof line, out)) return false;
        // atoi gives 0 for text without a leading number, so such a line counts as a failed start.
        port = std::atoi(line);
        return port > 0;
    }
    // Waits for the process to end by itself; its exit status, or -1 after `seconds`.
    int waitExit(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs, and the loop tries again
            // after 20 ms.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The child has been reaped and its id may be reused, so TearDown must not signal
                // it.
                pid = -1;
                // A death by signal maps to 128 plus the signal number, as shells do: SIGKILL (9)
                // gives 137, which cannot be taken for the 0 or 2 the tests expect.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // pid is left set here, so TearDown still kills and reaps a child that did not end.
        return -1;
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    // The request log: one JSON object a line.
    static std::vector<plat::Json> readLog(const std::filesystem::path& file) {
        // A log that cannot be opened gives an empty list, which the callers' size checks then
        // report.
        std::ifstream in(file);
        std::vector<plat::Json> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(plat::Json::parse(line));
        return lines;
    }

    nwtest::TempDir dir;
    pid_t pid = -1;
    FILE* out = nullptr;
    int port = 0;
};

TEST_F(SdkTestServiceProcess, AnswersFromItsFileLogsJsonLinesAndStopsOnSigterm) {
    const auto answers = dir.path() / "answers.json";
    const auto logFile = dir.path() / "requests.jsonl";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before the process reads it.
    std::ofstream(answers)
        << R"({"/h5/getdata/":[{"body":{"code":"1","data":{}},"contentType":"application/json"}],
                                 "/batchdataupload":[{"body":"ok"}]})";
    ASSERT_TRUE(start({"--answers", answers.string(), "--log", logFile.string(), "--lifetime", "30"}));
    Client c;
    EXPECT_EQ(c.get(url("/h5/getdata/?gameid=407&uid=a%20b")).body, R"({"code":"1","data":{}})");
    // The explicit length keeps the body at exactly two bytes. 0xff is not valid UTF-8, and the
    // log shows the body as hex.
    EXPECT_EQ(c.post(url("/batchdataupload"), std::string("\x01\xff", 2)).body, "ok");
    EXPECT_EQ(c.get(url("/elsewhere")).status, 404);
    kill(pid, SIGTERM);
    // Reading the log waits for a clean exit, so no line can still be on its way to the file.
    EXPECT_EQ(waitExit(10), 0);

    const std::vector<plat::Json> lines = readLog(logFile);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["method"], "GET");
    EXPECT_EQ(lines[0]["target"], "/h5/getdata/?gameid=407&uid=a%20b");
    // The query is logged as an array of pairs, which keeps order and would keep repeated names,
    // unlike an object.
    EXPECT_EQ(lines[0]["query"], plat::Json::parse(R"([["gameid","407"],["uid","a b"]])"));
    EXPECT_EQ(lines[1]["path"], "/batchdataupload");
    EXPECT_EQ(lines[1]["bodyHex"], "01ff");
    EXPECT_EQ(lines[1]["headers"]["isEncrypt"], "1");
    EXPECT_EQ(lines[2]["path"], "/elsewhere");
}

// The documented mask, applied here by hand: each byte XORed with 1 + (length mod 255).
std::string masked(std::string body) {
    // The key runs from 1 to 255 and is never 0, so every byte changes. A length of 11 gives 12,
    // 254 gives 255, and 255 wraps to 1. XOR with the same key undoes the mask, and the length
    // stays the same, so the receiver can derive the key from the body.
    const auto k = static_cast<unsigned char>(1 + body.size() % 255);
    for (char& c : body)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ k);
    return body;
}

TEST_F(SdkTestServiceProcess, LogsEachBatchAsItsItemsAndAnswersSlowly) {
    const auto answers = dir.path() / "answers.json";
    const auto logFile = dir.path() / "requests.jsonl";
    // The first answer names only a delay and so goes out with status 200. The second serves both
    // the form post and the unreadable body.
    std::ofstream(answers) << R"({"/batchdataupload":[{"slow":0.4},{"body":"ok"}]})";
    ASSERT_TRUE(start({"--answers", answers.string(), "--log", logFile.string(), "--lifetime", "30"}));
    const std::string batch =
        R"([{"typeid":"G-7","updata":["a b+c&d=e","\u4e2d"]},{"typeid":"G-5","updata":[]}])";
    Client c;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.post(url("/batchdataupload"), masked(batch)).status, 200);
    // Only a lower bound is checked, since a busy machine can make the answer later but never
    // earlier.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.4);
    EXPECT_EQ(c.postForm(url("/batchdataupload"), plat::HttpForm().add("updata", batch)).body, "ok");
    EXPECT_EQ(c.post(url("/batchdataupload"), "not a batch").status, 200);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(10), 0);

    const std::vector<plat::Json> lines = readLog(logFile);
    ASSERT_EQ(lines.size(), 3u);
    const plat::Json items = plat::Json::parse(batch);
    // The masked body and the form field must decode to the same items. A body that is neither is
    // still answered and logged, with a null batch.
    EXPECT_EQ(lines[0]["batch"], items);
    EXPECT_EQ(lines[1]["batch"], items);
    EXPECT_TRUE(lines[2]["batch"].is_null());
}

TEST_F(SdkTestServiceProcess, EndsByItselfAfterItsLifetime) {
    ASSERT_TRUE(start({"--lifetime", "1"}));
    EXPECT_EQ(waitExit(10), 0);
}

TEST_F(SdkTestServiceProcess, RefusesABadAnswersFile) {
    const auto answers = dir.path() / "answers.json";
    std::ofstream(answers) << R"({"/h5/getdata/": 7})";
    // The process ends without printing a port, so fgets meets the end of the pipe and start
    // returns false. pid stays set, which lets waitExit collect the exit status 2.
    EXPECT_FALSE(start({"--answers", answers.string()}));
    EXPECT_EQ(waitExit(10), 2);
}

} // namespace
