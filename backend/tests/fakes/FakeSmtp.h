/*
 * Plays the server side of an SMTP dialogue on a loopback port. Each connection collects its
 * envelope and data in a local record, which replaces the shared one when DATA completes. Tests
 * point the sender at url(), then read last() and count(), which share a mutex with the connection
 * handler.
 */
#pragma once
// A loopback SMTP server that accepts every message and remembers the last
// envelope and data, for tests of the mail sender.
#include <mutex>
#include <string>

#include "LoopbackServer.h"

namespace tv::tests {

class FakeSmtp {
public:
    struct Received {
        std::string from, to, data;
    };
    FakeSmtp()
        : server_([this](LoopbackServer::Connection& c) {
              Received got;
              c.write("220 fake.test ESMTP\r\n");
              for (;;) {
                  auto line = c.readLine();
                  if (line.empty())
                      return;
                  // The match is case-sensitive and looks at four characters; unknown commands
                  // still get 250.
                  auto verb = line.substr(0, 4);
                  if (verb == "EHLO" || verb == "HELO")
                      c.write("250-fake.test\r\n250 8BITMIME\r\n");
                  else if (verb == "MAIL")
                      got.from = line, c.write("250 OK\r\n");
                  else if (verb == "RCPT")
                      got.to = line, c.write("250 OK\r\n");
                  else if (verb == "DATA") {
                      c.write("354 go on\r\n");
                      std::string data;
                      for (;;) {
                          auto body = c.readLine();
                          // A lone dot ends the message and is not stored; lines "a" and "b" give
                          // "a\nb\n".
                          if (body == ".")
                              break;
                          data += body + "\n";
                      }
                      got.data = data;
                      {
                          // Stored before the reply below, so a client that has read "250 queued"
                          // finds its message already counted.
                          std::lock_guard lock(mutex_);
                          last_ = got;
                          ++count_;
                      }
                      c.write("250 queued\r\n");
                  } else if (verb == "QUIT") {
                      c.write("221 bye\r\n");
                      return;
                  } else
                      c.write("250 OK\r\n");
              }
          }) {}
    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(server_.port()); }
    Received last() {
        std::lock_guard lock(mutex_);
        return last_;
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    Received last_;
    int count_ = 0;
    // Declared last so that it is built after, and destroyed before, the mutex and fields its
    // handler uses.
    LoopbackServer server_;
};

} // namespace tv::tests
