// Start-up of the real program, from the start of its process to the first
// painted frame of its main window, and its resident memory at that moment
// (no web view open). The program runs offscreen, in a network namespace of
// its own with only loopback (it starts no engine, but nothing it might send
// may leave), with a home folder of its own.
//
//   startup_bench [--runs N]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double startGoalMillis = 400.0;
constexpr double memoryGoalMegabytes = 120.0;

struct Sample {
    double millis = 0;
    double megabytes = 0;
};

bool runOnce(const QString& home, Sample& sample) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QR_STARTUP_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    program.setProcessEnvironment(environment);
    // Shown only when the start fails.
    program.setProcessChannelMode(QProcess::MergedChannels);

    QStringList arguments;
    if (geteuid() != 0) {
        arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    }
    arguments << QStringLiteral("--net") << QStringLiteral("--") << QStringLiteral(QR_PROGRAM_PATH);

    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral("unshare"), arguments);
    QByteArray output;
    double firstFrame = -1;
    while (program.state() != QProcess::NotRunning || program.bytesAvailable() > 0) {
        program.waitForReadyRead(100);
        output += program.readAll();
        if (firstFrame < 0 && output.contains("first-frame")) {
            firstFrame = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        }
        if (timer.elapsed() > 30000) {
            program.kill();
            break;
        }
    }
    program.waitForFinished(5000);
    const int at = output.indexOf("rss-kb=");
    if (firstFrame < 0 || at < 0 || program.exitCode() != 0) {
        std::fprintf(stderr, "the program did not report its first frame:\n%s\n",
                     output.constData());
        return false;
    }
    sample.millis = firstFrame;
    sample.megabytes = std::atof(output.constData() + at + 7) / 1024.0;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    QTemporaryDir home;
    std::vector<Sample> samples;
    // One start to warm the file cache; the later ones are measured.
    for (int i = 0; i <= runs; ++i) {
        Sample sample;
        if (!runOnce(home.path(), sample)) {
            return 1;
        }
        if (i > 0) {
            samples.push_back(sample);
        }
    }
    std::vector<double> millis;
    double memory = 0;
    for (const Sample& s : samples) {
        millis.push_back(s.millis);
        memory = std::max(memory, s.megabytes);
    }
    std::sort(millis.begin(), millis.end());
    const double median = millis[millis.size() / 2];
    const double worst = millis.back();
    std::printf(
        "start-up to first frame: median %.1f ms, worst %.1f ms over %zu starts (goal < %.0f ms): "
        "%s\n",
        median, worst, millis.size(), startGoalMillis, median < startGoalMillis ? "met" : "MISSED");
    std::printf("resident memory at first frame: %.1f MB at most (goal < %.0f MB): %s\n", memory,
                memoryGoalMegabytes, memory < memoryGoalMegabytes ? "met" : "MISSED");
    // The figures are the report; only a start that fails is an error.
    return 0;
}
