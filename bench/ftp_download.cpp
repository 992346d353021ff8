// Throughput of an FTP download of a 100 MB file from a local FTP server (tests/logs/ftp/ftp_server.py,
// started here on 127.0.0.1), two ways:
//   without GUI events: libcurl on the calling thread, nothing else runs (the library's own speed);
//   with GUI events:    FTP1's download action, the GUI thread in its nested event loop handling the
//                       progress events and a 1 ms timer that stands for window repaints.
// Both write through the same temporary-file-then-rename path. Runs alternate; the best of each is shown.
//
//   ftp_download [size-in-MB] [rounds]
#include <QCoreApplication>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "logs/FtpClient.h"
#include "support/BenchSupport.h"

namespace fs = std::filesystem;
using vantrel::bench::Stopwatch;

namespace {

// Compares two ways of fetching the same generated file from a Python server run as a child
// process. main writes the file, starts the server and learns its port from the first line of
// output, then alternates plainCurl and componentWithEvents in each round, both saving to the same
// target. Each returns its elapsed seconds, and the smallest of each series is reported. The
// server must have printed its port before a URL can be built, and must have ended before the
// working directory is removed.
std::string serverScript()
{
    if (const char *src = std::getenv("VANTREL_SOURCE_DIR"))
        return std::string(src) + "/tests/logs/ftp/ftp_server.py";
    // Two steps up from this source file's compiled-in path is the project root; the environment
    // variable above serves when that path no longer holds.
    return (fs::path(__FILE__).parent_path().parent_path() / "tests/logs/ftp/ftp_server.py").string();
}

size_t writeToSaveFile(char *data, size_t size, size_t count, void *userdata)
{
    auto *out = static_cast<QSaveFile *>(userdata);
    // libcurl takes a return value other than the size it offered as a failure, so a short write
    // ends the transfer and curl_easy_perform reports an error.
    return out->write(data, qint64(size * count)) == qint64(size * count) ? size * count : CURL_WRITEFUNC_ERROR;
}

double plainCurl(const std::string &url, const std::string &target)
{
    // Started before the file is opened and read after commit, so connecting, logging in and the
    // final rename all count.
    Stopwatch clock;
    QSaveFile out(QString::fromStdString(target));
    if (!out.open(QIODevice::WriteOnly))
        return -1;
    CURL *easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERNAME, "reader");
    curl_easy_setopt(easy, CURLOPT_PASSWORD, "reader-pw");
    // Hands the server the full path in one command instead of changing directory step by step,
    // which saves round trips.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeToSaveFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out);
    const CURLcode rc = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    // QSaveFile puts the data under the target name only at commit; if the transfer failed, commit
    // is skipped and the temporary file is discarded.
    if (rc != CURLE_OK || !out.commit())
        return -1;
    return clock.seconds();
}

double componentWithEvents(vantrel::TFTP &ftp, const std::string &host, const std::string &target,
                           long long &events)
{
    QTimer repaint;
    repaint.setInterval(1);
    // Volatile keeps the compiler from removing the loop in the timer's handler, whose result
    // isn't used.
    volatile unsigned sink = 0;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        for (int i = 0; i < 2000; ++i)
            sink = sink + unsigned(i);  // a little work, as a repaint would do
        ++events;
    });
    QString bytesLabel;
    // The connection is kept because ftp outlives this call: the lambda refers to bytesLabel, a
    // local, and must be disconnected before returning. The timer's connection ends with the timer
    // itself.
    auto progress = QObject::connect(&ftp, &vantrel::TFTP::OnTransfer, [&](qint64 n, const QString &) {
        bytesLabel = QString::number(n);
        ++events;
    });
    repaint.start();
    Stopwatch clock;
    // The same ftp object serves all rounds, so each begins with a logoff, as plainCurl begins
    // with a new handle.
    ftp.setAction(vantrel::ftpLogoff);
    ftp.setRemoteHost(host);
    ftp.setUser("reader");
    ftp.setPassword("reader-pw");
    ftp.setRemoteFile("big.bin");
    ftp.setLocalFile(target);
    // Returns once the download action is over, so the clock can be read straight after; the timer
    // ticks only while an event loop runs inside this call.
    ftp.setAction(vantrel::ftpDownload);
    const double seconds = clock.seconds();
    repaint.stop();
    QObject::disconnect(progress);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // The process id keeps runs at the same time out of each other's directories.
    const fs::path work = fs::temp_directory_path() / ("vantrel-ftp-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "root");
    // Megabytes are decimal here, and the rate below divides by the same 1e6.
    const long long size = megabytes * 1000 * 1000;
    {
        std::ofstream big(work / "root" / "big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char((i * 2654435761u) >> 13);
        // The last write is cut to what is left: 100,000,000 bytes take 95 full blocks of
        // 1,048,576 and one of 385,280.
        for (long long left = size; left > 0; left -= (long long)block.size())
            big.write(block.data(), std::streamsize(std::min<long long>(left, (long long)block.size())));
    }

    QProcess server;
    const char *python = std::getenv("VANTREL_PYTHON");
    server.setProgram(python ? python : (fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"));
    server.setArguments({QString::fromStdString(serverScript()), "--root", QString::fromStdString((work / "root").string())});
    server.start();
    std::string line;
    // If either wait fails, line stays empty and the PORT test below catches it along with wrong
    // output. Trimming drops the line ending, which would otherwise end up in the URL.
    if (server.waitForStarted(5000) && server.waitForReadyRead(10000))
        line = server.readLine().trimmed().toStdString();
    if (line.rfind("PORT ", 0) != 0) {
        std::fprintf(stderr, "the FTP server does not start: %s\n", server.readAllStandardError().constData());
        fs::remove_all(work);
        return 1;
    }
    const std::string host = "127.0.0.1:" + line.substr(5);
    const std::string url = "ftp://" + host + "/big.bin";
    const std::string target = (work / "temp").string();

    std::printf("FTP download of %lld MB from 127.0.0.1, best of %d rounds\n", megabytes, rounds);
    std::vector<double> plain, withEvents;
    long long events = 0;
    vantrel::TFTP ftp;
    for (int r = 0; r < rounds; ++r) {
        plain.push_back(plainCurl(url, target));
        withEvents.push_back(componentWithEvents(ftp, host, target, events));
        if (fs::file_size(target) != (uintmax_t)size) {
            std::fprintf(stderr, "download incomplete\n");
            return 1;
        }
    }
    const double bestPlain = *std::min_element(plain.begin(), plain.end());
    const double bestEvents = *std::min_element(withEvents.begin(), withEvents.end());
    const double mb = double(size) / 1e6;
    std::printf("  without GUI events (libcurl on the calling thread): %8.1f MB/s  (%.3f s)\n", mb / bestPlain, bestPlain);
    // The event count is an average over the rounds, while the time beside it is the best round's.
    std::printf("  with GUI events (FTP1, nested event loop, 1 ms timer): %5.1f MB/s  (%.3f s, %lld events handled)\n",
                mb / bestEvents, bestEvents, events / rounds);
    // Positive when handling events made the download slower: 1.1 s against 1.0 s prints +10.0 %.
    std::printf("  difference: %+.1f %%\n", (bestEvents / bestPlain - 1.0) * 100.0);

    // The server doesn't end by itself here, so it is killed and waited for before its root
    // directory is deleted.
    server.kill();
    server.waitForFinished(5000);
    fs::remove_all(work);
    return 0;
}
