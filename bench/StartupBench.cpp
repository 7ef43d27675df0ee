// Start-up of the real program, from the start of its process to the first
// painted frame of its main window, and its memory at that moment (no web
// view open), against a bare Qt Widgets window of the same size started in
// the same way (bare_window): the two alternate, so that both meet the same
// machine. Each runs offscreen, in a network namespace of its own with only
// loopback (the program starts no engine, but nothing it might send may
// leave), with a home folder of its own.
//
// Then the program with many manually added devices in its preferences
// against none: the shell loads them before its first frame.
//
//   startup_bench [--runs N] [--manual-devices N]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchOptions.hpp"

namespace {

// Of the bare window's figures.
constexpr double startGoalRatio = 1.5;
constexpr double memoryGoalRatio = 1.5;
// What the manually added devices may add to the start.
constexpr double manualGoalMillis = 500;
constexpr double manualGoalMegabytes = 20;

struct Sample {
    double millis = 0;
    double residentMegabytes = 0;
    double peakMegabytes = 0;
};

struct Samples {
    std::vector<double> millis;
    std::vector<double> resident;
    std::vector<double> peak;

    void add(const Sample& sample) {
        millis.push_back(sample.millis);
        resident.push_back(sample.residentMegabytes);
        peak.push_back(sample.peakMegabytes);
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

double kilobytesAfter(const QByteArray& output, const char* key) {
    const qsizetype at = output.indexOf(key);
    return at < 0 ? -1 : std::atof(output.constData() + at + qstrlen(key));
}

bool runOnce(const char* executable, const QString& home, Sample& sample) {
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
    arguments << QStringLiteral("--net") << QStringLiteral("--") << QString::fromUtf8(executable);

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
    const double resident = kilobytesAfter(output, "rss-kb=");
    const double peak = kilobytesAfter(output, "hwm-kb=");
    if (firstFrame < 0 || resident < 0 || peak < 0 || program.exitCode() != 0) {
        std::fprintf(stderr, "%s did not report its first frame:\n%s\n", executable,
                     output.constData());
        return false;
    }
    sample.millis = firstFrame;
    sample.residentMegabytes = resident / 1024.0;
    sample.peakMegabytes = peak / 1024.0;
    return true;
}

void printFigures(const char* name, const Samples& samples) {
    std::printf(
        "  %-15s start to first frame median %6.1f ms (worst %6.1f), peak memory median "
        "%5.1f MB (worst %5.1f), resident then %5.1f MB\n",
        name, median(samples.millis), worst(samples.millis), median(samples.peak),
        worst(samples.peak), median(samples.resident));
}

// A preference file as the program writes it (QSettings orders the keys, so
// the index comes after the records), with `count` manually added devices
// (Talvo 11s at distinct addresses) in the order added.
bool writeManualDevices(const QString& home, int count) {
    const QString folder = home + QStringLiteral("/.config/quillon-remote");
    if (!QDir().mkpath(folder)) {
        return false;
    }
    QFile file(folder + QStringLiteral("/preferences.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QByteArray index = "AddedManuallyDeviceSerials=";
    QByteArray records;
    for (int i = 0; i < count; ++i) {
        const QByteArray serial = QByteArray::number(100000 + i);
        index += (i > 0 ? ", " : "") + serial;
        records += serial + "=Talvo11A, Manual " + QByteArray::number(i) + ", 10." +
                   QByteArray::number(i / 65536 % 256) + '.' + QByteArray::number(i / 256 % 256) +
                   '.' + QByteArray::number(i % 256) + ", 2431\n";
    }
    return file.write("[General]\n" + records + index + '\n') > 0;
}

// The start with `count` manual devices against none, taking turns.
bool compareManualDevices(int runs, int count) {
    QTemporaryDir none;
    QTemporaryDir many;
    if (!writeManualDevices(many.path(), count)) {
        std::fprintf(stderr, "could not write the preferences with manual devices\n");
        return false;
    }
    Samples withNone;
    Samples withMany;
    for (int i = 0; i <= runs; ++i) {
        Sample sample;
        if (!runOnce(QR_PROGRAM_PATH, none.path(), sample)) {
            return false;
        }
        if (i > 0) {
            withNone.add(sample);
        }
        if (!runOnce(QR_PROGRAM_PATH, many.path(), sample)) {
            return false;
        }
        if (i > 0) {
            withMany.add(sample);
        }
    }
    std::printf("With manually added devices, %d starts each, alternating:\n", runs);
    printFigures("no manual", withNone);
    const QByteArray name = QByteArray::number(count) + " manual";
    printFigures(name.constData(), withMany);
    const double millis = median(withMany.millis) - median(withNone.millis);
    const double megabytes = median(withMany.peak) - median(withNone.peak);
    std::printf("  %d manual devices add %.1f ms (goal under %.0f ms): %s\n", count, millis,
                manualGoalMillis, millis < manualGoalMillis ? "met" : "MISSED");
    std::printf("  %d manual devices add %.1f MB of peak memory (goal under %.0f MB): %s\n", count,
                megabytes, manualGoalMegabytes, megabytes < manualGoalMegabytes ? "met" : "MISSED");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = std::max(1, qr::bench::intOption(argc, argv, "--runs", 15));
    const int manualDevices =
        std::max(1, qr::bench::intOption(argc, argv, "--manual-devices", 5000));
    QTemporaryDir home;
    Samples program;
    Samples bare;
    // One start of each to warm the file cache; the later ones are measured,
    // the two taking turns.
    for (int i = 0; i <= runs; ++i) {
        Sample sample;
        if (!runOnce(QR_PROGRAM_PATH, home.path(), sample)) {
            return 1;
        }
        if (i > 0) {
            program.add(sample);
        }
        if (!runOnce(QR_BARE_WINDOW_PATH, home.path(), sample)) {
            return 1;
        }
        if (i > 0) {
            bare.add(sample);
        }
    }
    std::printf("Start-up over %d starts each, alternating, offscreen:\n", runs);
    printFigures("the program", program);
    printFigures("a bare window", bare);
    const double startRatio = median(program.millis) / median(bare.millis);
    const double memoryRatio = median(program.peak) / median(bare.peak);
    std::printf("  start-up %.2fx the bare window's (goal at most %.1fx): %s\n", startRatio,
                startGoalRatio, startRatio <= startGoalRatio ? "met" : "MISSED");
    std::printf("  peak memory %.2fx the bare window's (goal at most %.1fx): %s\n", memoryRatio,
                memoryGoalRatio, memoryRatio <= memoryGoalRatio ? "met" : "MISSED");
    if (!compareManualDevices(runs, manualDevices)) {
        return 1;
    }
    // The figures are the report; only a start that fails is an error.
    return 0;
}
