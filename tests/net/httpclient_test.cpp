// The HTTP client against python's http.server and scripted servers.
#include "net/httpclient.h"

#include "platform/error.h"
#include "servers.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace marlune::testing {
namespace {

using namespace std::chrono_literals;
using net::HttpClient;

// What the client's events reported, in order.
struct Events {
    std::vector<std::string> log;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> progress; // received, length
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetTestApplication();
        http_.OnAboutToSend = [this] { events_.log.push_back("AboutToSend"); };
        http_.OnConnect = [this] { events_.log.push_back("Connect"); };
        http_.OnSuccess = [this](net::CmdType cmd) {
            events_.log.push_back("Success " + std::to_string(cmd));
        };
        http_.OnFailure = [this](net::CmdType cmd) {
            events_.log.push_back("Failure " + std::to_string(cmd));
        };
        http_.OnPacketRecvd = [this] {
            events_.progress.emplace_back(http_.BytesReceived(), http_.ContentLength());
        };
    }

    HttpClient http_;
    Events events_;
};

std::string Response(const std::string& head, const std::string& body)
{
    return head + "\r\n\r\n" + body;
}

TEST_F(HttpClientTest, TheCheckRequestIsExactlyTheseBytes)
{
    ScriptedServer server([&](Peer& peer, int) {
        server.Record(peer.ReadRequest());
        peer.Send(Response("HTTP/1.0 200 OK", "20061231.dat\r\n"));
    });
    http_.Get("http://" + server.HostPort() + "/mrl_check.txt");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0],
              "GET /mrl_check.txt HTTP/1.0\r\n"
              "Host: 127.0.0.1\r\n"
              "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
              "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
              "Content-type: application/x-www-form-urlencoded\r\n"
              "\r\n");
    EXPECT_EQ(http_.Body(), "20061231.dat\r\n");
    EXPECT_EQ(http_.StatusCode(), 200);
    EXPECT_EQ(http_.Port(), server.Port());
    EXPECT_EQ(events_.log, (std::vector<std::string>{"AboutToSend", "Connect", "Success 0"}));
}

TEST_F(HttpClientTest, EventsComeInTheirOrder)
{
    ScriptedServer server(Respond(Response("HTTP/1.0 200 OK", std::string(100000, 'e'))));
    http_.OnHostResolved = [this] { events_.log.push_back("HostResolved"); };
    http_.OnDisconnect = [this] { events_.log.push_back("Disconnect"); };
    http_.OnPacketRecvd = [this] {
        if (events_.log.back() != "PacketRecvd") {
            events_.log.push_back("PacketRecvd");
        }
    };
    http_.Get("http://localhost:" + std::to_string(server.Port()) + "/file");
    // The server closes as soon as it has sent the body: a notification of
    // that close may raise Disconnect at any point after the last packet,
    // before the client's own Disconnect at the end.
    std::vector<std::string> withoutDisconnects;
    for (const std::string& event : events_.log) {
        if (event != "Disconnect") {
            withoutDisconnects.push_back(event);
        }
    }
    EXPECT_EQ(withoutDisconnects,
              (std::vector<std::string>{"AboutToSend", "HostResolved", "Connect", "PacketRecvd",
                                        "Success 0"}));
    const auto firstDisconnect = std::find(events_.log.begin(), events_.log.end(), "Disconnect");
    EXPECT_GT(firstDisconnect - events_.log.begin(), 3) << "Disconnect before the last packet";
    EXPECT_EQ(events_.log.back(), "Disconnect");
}

TEST_F(HttpClientTest, Unauthorized)
{
    ScriptedServer server(Respond(Response("HTTP/1.0 401 Unauthorized", "who?")));
    bool asked = false;
    http_.OnAuthenticationNeeded = [&] { asked = true; };
    http_.Get("http://" + server.HostPort() + "/private");
    EXPECT_TRUE(asked);
    EXPECT_EQ(events_.log.back(), "Failure 0");
    EXPECT_EQ(http_.Body(), "who?");
}

TEST_F(HttpClientTest, ErrorPagesAreBodiesAndFailuresAreEvents)
{
    const std::string page = "<!DOCTYPE HTML PUBLIC><html><body>404 Not Found</body></html>\n";
    ScriptedServer server(
        Respond(Response("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                             std::to_string(page.size()),
                         page)));
    http_.Get("http://" + server.HostPort() + "/missing.dat");
    EXPECT_EQ(http_.Body(), page);
    EXPECT_EQ(http_.StatusCode(), 404);
    EXPECT_EQ(http_.StatusLine(), "HTTP/1.0 404 Not Found");
    EXPECT_EQ(http_.ContentLength(), page.size());
    EXPECT_EQ(events_.log.back(), "Failure 0");
    EXPECT_EQ(http_.Header().substr(0, 24), "HTTP/1.0 404 Not Found\r\n");
    EXPECT_TRUE(http_.Header().ends_with("\r\n\r\n"));
}

TEST_F(HttpClientTest, HeaderNamesInAnyCaseButOnlyWithASpaceAfterTheColon)
{
    struct Case {
        std::string head;
        std::uint32_t length;
        std::string location;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\ncontent-length: 5\r\nlocation: /x", 5, "/x"},
        {"HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 5\r\nLOCATION: /y", 5, "/y"},
        {"HTTP/1.0 200 OK\r\nContent-Length:5\r\nLocation:/z", 0, ""},
        {"HTTP/1.0 200 OK\nContent-Length:   5\nX-Other: 1", 5, ""},
    };
    for (const Case& c : cases) {
        ScriptedServer server(Respond(Response(c.head, "abcde")));
        HttpClient http;
        http.Get("http://" + server.HostPort() + "/");
        EXPECT_EQ(http.ContentLength(), c.length) << c.head;
        EXPECT_EQ(http.Location(), c.location) << c.head;
        EXPECT_EQ(http.Body(), "abcde") << c.head;
    }
}

TEST_F(HttpClientTest, BodiesArriveWholeWithTheProgressOfEachBlock)
{
    const std::string big(40000, 'b');
    struct Case {
        std::string head;
        std::string body;
        std::pair<std::uint32_t, std::uint32_t> lastKb;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 40000", big, {39, 39}},
        {"HTTP/1.0 200 OK", big, {39, 0}},
        {"HTTP/1.0 200 OK\r\nContent-Length: 1", "x", {0, 0}},
    };
    for (const Case& c : cases) {
        ScriptedServer server([&c](Peer& peer, int) {
            peer.ReadRequest();
            peer.Send(c.head + "\r\n\r\n");
            // In pieces, as a slow line delivers it.
            peer.Trickle(c.body, 7000, 5ms);
        });
        events_ = {};
        http_.Get("http://" + server.HostPort() + "/file");
        EXPECT_TRUE(http_.Body() == c.body) << c.head;
        ASSERT_FALSE(events_.progress.empty());
        EXPECT_EQ(events_.progress.back().first / 1024, c.lastKb.first) << c.head;
        EXPECT_EQ(events_.progress.back().second / 1024, c.lastKb.second) << c.head;
        EXPECT_EQ(events_.progress.back().first, c.body.size());
    }
}

TEST_F(HttpClientTest, ARedirectIsFollowedOnANewConnectionWithItsCookie)
{
    ScriptedServer server([&](Peer& peer, int connection) {
        server.Record(peer.ReadRequest());
        if (connection == 0) {
            peer.Send(Response("HTTP/1.0 302 Found\r\nSet-Cookie: session=42\r\nLocation: http://" +
                                   server.HostPort() + "/moved.txt",
                               "moved"));
        } else {
            peer.Send(Response("HTTP/1.0 200 OK", "here"));
        }
    });
    int redirects = 0;
    http_.OnRedirect = [&](bool&) { ++redirects; };
    http_.Get("http://" + server.HostPort() + "/old.txt");
    EXPECT_EQ(http_.Body(), "here");
    EXPECT_EQ(redirects, 1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].starts_with("GET /moved.txt HTTP/1.0\r\n"));
    EXPECT_NE(requests[1].find("\r\nCookie: session=42\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
}

TEST_F(HttpClientTest, ARelativeRedirectStaysOnTheServerAndOthersAreRefused)
{
    struct Case {
        std::string location;
        int connections;
        std::string refusal; // empty: followed to /dir/final-x on the same port
    };
    const Case cases[] = {
        {"final-x", 2, ""},
        {"ftp://127.0.0.1/x", 1, "not an http address"},
    };
    for (const Case& c : cases) {
        ScriptedServer server([&](Peer& peer, int connection) {
            server.Record(peer.ReadRequest());
            peer.Send(connection == 0
                          ? Response("HTTP/1.0 302 Found\r\nLocation: " + c.location, "")
                          : Response("HTTP/1.0 200 OK", "final"));
        });
        std::string refusal;
        try {
            http_.Get("http://" + server.HostPort() + "/dir/start");
        } catch (const Error& e) {
            refusal = e.what();
        }
        EXPECT_EQ(server.Connections(), c.connections) << c.location;
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(http_.Body(), "final");
            ASSERT_EQ(server.Requests().size(), 2u);
            EXPECT_TRUE(server.Requests()[1].starts_with("GET /dir/final-x HTTP/1.0\r\n"));
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_TRUE(http_.ServerReached());
        }
    }
}

TEST_F(HttpClientTest, NoServerTextBreaksTheNextRequestsLines)
{
    ScriptedServer server([&](Peer& peer, int) {
        server.Record(peer.ReadRequest());
        peer.Send(Response(std::string("HTTP/1.0 302 Found\r\n") +
                               "Set-Cookie: a=1\rX-Injected: 1\r\n"
                               "Location: /next\rX-Injected: 2",
                           ""));
    });
    http_.Get("http://" + server.HostPort() + "/start");
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(events_.log.back(), "Failure 0");
    EXPECT_EQ(http_.Info().Cookie, "");
}

TEST_F(HttpClientTest, RedirectsEndWhenHandledUnfollowableOrEndless)
{
    struct Case {
        std::string status;
        bool handle;
        int connections;
        std::string lastEvent;
    };
    const Case cases[] = {
        {"301 Moved", true, 1, "Connect"},         // the handler stops it
        {"303 See Other", false, 1, "Failure 0"},  // not followed
        {"399 Odd", false, 1, "Failure 0"},        // not followed
        {"302 Found", false, 11, "Failure 0"},     // a loop, cut after 10 follows
        {"299 Odd success", false, 1, "Success 0"} // a 2xx like any other
    };
    for (const Case& c : cases) {
        ScriptedServer server([&](Peer& peer, int) {
            peer.ReadRequest();
            peer.Send(Response("HTTP/1.0 " + c.status + "\r\nLocation: /again", ""));
        });
        events_ = {};
        http_.OnRedirect = [&](bool& handled) { handled = c.handle; };
        http_.Get("http://" + server.HostPort() + "/start");
        EXPECT_EQ(server.Connections(), c.connections) << c.status;
        EXPECT_EQ(events_.log.back(), c.lastEvent) << c.status;
    }
}

TEST_F(HttpClientTest, APeerThatClosesMidwayLeavesWhatArrived)
{
    ScriptedServer server([](Peer& peer, int connection) {
        peer.ReadRequest();
        if (connection == 0) {
            peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'p'));
        } else {
            peer.Send("HTTP/1.0 200 OK\r\nContent-Le"); // in the middle of a header line
        }
    });
    http_.Get("http://" + server.HostPort() + "/a");
    EXPECT_EQ(http_.Body(), std::string(300, 'p'));
    EXPECT_EQ(http_.ContentLength(), 1000u);
    EXPECT_EQ(http_.BytesReceived(), 300u);
    http_.Get("http://" + server.HostPort() + "/b");
    EXPECT_EQ(http_.Body(), "");
    EXPECT_EQ(http_.StatusCode(), 200);
}

TEST_F(HttpClientTest, TransportFailuresRaiseAfterClosing)
{
    int disconnects = 0;
    http_.OnDisconnect = [&] { ++disconnects; };
    EXPECT_THROW(http_.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"),
                 net::SocketError);
    EXPECT_EQ(http_.LastError(), 10061);
    EXPECT_GE(disconnects, 1);
    EXPECT_FALSE(http_.Connected());
    try {
        http_.Get("http://no such host/x");
        ADD_FAILURE() << "no error";
    } catch (const net::SocketError& e) {
        EXPECT_EQ(e.Message(), "Null Remote Address");
    }
    EXPECT_THROW(http_.Get(""), Error);
    EXPECT_THROW(http_.Get("https://127.0.0.1/"), Error);
    // URL errors raise before anything is sent; transport errors after.
    EXPECT_EQ(events_.log, (std::vector<std::string>{"AboutToSend", "AboutToSend"}));
}

TEST_F(HttpClientTest, ASecondRequestWhileOneRunsFailsAndLeavesItAlone)
{
    const std::string body(100000, 'r');
    ScriptedServer server([&](Peer& peer, int) {
        server.Record(peer.ReadRequest());
        peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n");
        peer.Trickle(body, 10000, 20ms);
    });
    std::string secondError;
    http_.OnPacketRecvd = [&] {
        if (secondError.empty()) {
            try {
                http_.Get("http://" + server.HostPort() + "/second");
            } catch (const Error& e) {
                secondError = e.Message();
            }
        }
    };
    http_.Get("http://" + server.HostPort() + "/first");
    EXPECT_EQ(secondError, "HTTP request already in progress");
    EXPECT_TRUE(http_.Body() == body);
    EXPECT_EQ(http_.Url(), "http://" + server.HostPort() + "/first");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpClientTest, AbortEndsAWaitForASilentServer)
{
    ScriptedServer server([](Peer& peer, int) { peer.WaitForClose(20s); });
    QTimer::singleShot(100, [this] { http_.Abort(); });
    try {
        http_.Get("http://" + server.HostPort() + "/silent");
        ADD_FAILURE() << "no error";
    } catch (const net::AbortError& e) {
        EXPECT_EQ(e.Message(), "Socket readln aborted");
    }
    EXPECT_FALSE(http_.Connected());
}

TEST_F(HttpClientTest, RequestLinesCarryCredentialsProxyAndBody)
{
    ScriptedServer server([&](Peer& peer, int) {
        server.Record(peer.ReadRequest());
        peer.Send(Response("HTTP/1.0 200 OK", ""));
    });
    http_.Info().UserId = "Aladdin";
    http_.Info().Password = "open sesame";
    http_.Info().LocalProgram = "Marlune";
    http_.SetProxy("127.0.0.1");
    http_.SetProxyPort(server.Port());
    http_.Head("http://update.example/file.dat");
    const std::string request = server.Requests().at(0);
    EXPECT_EQ(request,
              "HEAD http://update.example/file.dat HTTP/1.0\r\n"
              "Proxy-Connection: Keep-Alive\r\n"
              "Host: update.example\r\n"
              "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
              "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
              "User-Agent: Marlune\r\n"
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
              "Content-type: application/x-www-form-urlencoded\r\n"
              "\r\n");
}

TEST_F(HttpClientTest, EveryCommandSendsItsMethodLinesAndBody)
{
    struct Case {
        std::function<void(HttpClient&, const std::string&)> call;
        net::CmdType cmd;
        std::string firstLine;
        std::string extraLines; // after the Content-type line
        std::string body;
    };
    const std::string lengthOf8 = "Content-Length: 8\r\n";
    const Case cases[] = {
        {[](HttpClient& h, const std::string& u) { h.Options(u); }, net::CmdOptions, "OPTIONS", "",
         ""},
        {[](HttpClient& h, const std::string& u) { h.Put(u, "put data"); }, net::CmdPut, "PUT",
         lengthOf8, "put data"},
        {[](HttpClient& h, const std::string& u) { h.Patch(u, "patchdat"); }, net::CmdPatch,
         "PATCH", lengthOf8, "patchdat"},
        {[](HttpClient& h, const std::string& u) { h.Copy(u, "/to"); }, net::CmdCopy, "COPY",
         "URI-header: /to\r\n", ""},
        {[](HttpClient& h, const std::string& u) { h.Move(u, "/to"); }, net::CmdMove, "MOVE",
         "URI-header: /to\r\n", ""},
        {[](HttpClient& h, const std::string& u) { h.Delete(u); }, net::CmdDelete, "DELETE", "",
         ""},
        {[](HttpClient& h, const std::string& u) { h.Link(u, "<x>"); }, net::CmdLink, "LINK",
         "Link: <x>\r\n" + lengthOf8, ""},
        {[](HttpClient& h, const std::string& u) { h.Unlink(u, "<x>"); }, net::CmdUnlink, "UNLINK",
         "Link: <x>\r\n" + lengthOf8, ""},
        {[](HttpClient& h, const std::string& u) { h.Trace(u, "tracedat"); }, net::CmdTrace,
         "TRACE", lengthOf8, "tracedat"},
    };
    for (const Case& c : cases) {
        std::string received;
        ScriptedServer server([&](Peer& peer, int) {
            received = peer.ReadRequestWithBody(c.body.size());
            peer.Send(Response("HTTP/1.0 500 Nope", ""));
        });
        events_ = {};
        c.call(http_, "http://" + server.HostPort() + "/res");
        EXPECT_EQ(received, c.firstLine +
                                " /res HTTP/1.0\r\n"
                                "Host: 127.0.0.1\r\n"
                                "Accept: www/source, text/html, video/mpeg, image/jpeg, "
                                "image/x-tiff\r\n"
                                "Accept: image/x-rgb, image/x-xbm, image/gif, */*, "
                                "application/postscript\r\n"
                                "Content-type: application/x-www-form-urlencoded\r\n" +
                                c.extraLines + "\r\n" + c.body);
        EXPECT_EQ(events_.log.back(), "Failure " + std::to_string(c.cmd)) << c.firstLine;
    }
}

TEST_F(HttpClientTest, PostSendsTheEncodedDataWithItsLength)
{
    std::string received;
    ScriptedServer server([&](Peer& peer, int) {
        received = peer.ReadRequestWithBody(11);
        peer.Send(Response("HTTP/1.0 201 Created", "ok"));
    });
    http_.Post("http://" + server.HostPort() + "/form", "a b&c=d");
    EXPECT_EQ(http_.Body(), "ok");
    EXPECT_NE(received.find("Content-Length: 11\r\n\r\na+b%26c%3Dd"), std::string::npos)
        << received;
}

TEST_F(HttpClientTest, FilesFromARealServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    std::string content;
    for (int i = 0; i < 300000; ++i) {
        content += static_cast<char>(i % 251);
    }
    ASSERT_TRUE(WriteBytes(root + "/data.bin", content));
    PythonHttpServer server(root);
    ASSERT_TRUE(server.Running());

    http_.Get("http://" + server.HostPort() + "/data.bin");
    EXPECT_EQ(http_.StatusCode(), 200);
    EXPECT_EQ(http_.ContentLength(), content.size());
    EXPECT_TRUE(http_.Body() == content);

    // Into a file, with the header into another.
    const std::string target = root + "/copy.bin";
    http_.SetInputFileMode(true);
    http_.SetBody(target);
    http_.SetOutputFileMode(true);
    http_.SetHeader(root + "/head.txt");
    http_.Get("http://" + server.HostPort() + "/data.bin");
    EXPECT_TRUE(ReadBytes(target) == content);
    EXPECT_TRUE(ReadBytes(root + "/head.txt").starts_with("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(http_.Body(), target);

    http_.SetInputFileMode(false);
    http_.Get("http://" + server.HostPort() + "/nothing-here.dat");
    EXPECT_EQ(http_.StatusCode(), 404);
    EXPECT_EQ(events_.log.back(), "Failure 0");
    EXPECT_NE(http_.Body().find("404"), std::string::npos);

    // A download to a file of its own leaves Body and the mode as they were.
    const std::string page = http_.Body();
    http_.GetToFile("http://" + server.HostPort() + "/data.bin", root + "/again.bin");
    EXPECT_TRUE(ReadBytes(root + "/again.bin") == content);
    EXPECT_TRUE(http_.Body() == page);
    EXPECT_FALSE(http_.InputFileMode());
}

} // namespace
} // namespace marlune::testing
