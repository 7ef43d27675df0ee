// Times FavouritesRepository::loadForDevice for a controller of 200 scenes
// (or as many as asked for: a large show's) on a real file, from the call to its completion on the
// main thread:
//   first connection  no file yet: opening, the schema, the device row and
//                     three rows per scene in one transaction
//   later connection  the controller is known: one lookup and the joined select
// The later connection is timed twice: on the running repository, and on a new
// one (as after a restart), which also opens the file and checks its schema.
//
//   favourites_bench [--runs N] [--dir FOLDER] [--zones 10 --scenes 20]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/favourites/FavouritesRepository.hpp"

namespace {

using qr::FavouritesRepository;
using qr::ZoneList;

int zoneCount = 10;
int scenesPerZone = 20;
constexpr std::int64_t kSerial = 4711;

ZoneList controllerZones() {
    ZoneList zones;
    for (int z = 0; z < zoneCount; ++z) {
        qr::Zone zone("Zone " + std::to_string(z + 1));
        for (int s = 0; s < scenesPerZone; ++s) {
            qr::ZoneScene scene;
            scene.name = "Scene " + std::to_string(s + 1);
            scene.sceneIndex = s + 1;
            scene.zoneIndex = z;
            scene.state = qr::SceneRuntimeState::withDefaults(3);
            zone.scenes.push_back(std::move(scene));
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

// Milliseconds from the call to the completion; checks that the scenes came
// back filled.
double timedLoad(FavouritesRepository& repository, std::int64_t serial) {
    ZoneList zones = controllerZones();
    QEventLoop loop;
    ZoneList result;
    QElapsedTimer timer;
    timer.start();
    repository.loadForDevice(serial, std::move(zones), [&](ZoneList filled) {
        result = std::move(filled);
        loop.quit();
    });
    loop.exec();
    const double millis = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    for (const qr::Zone& zone : result) {
        for (const qr::ZoneScene& scene : zone.scenes) {
            if (!scene.state || !scene.state->isFavourite) {
                std::fprintf(stderr, "a scene came back without favourites\n");
                std::exit(1);
            }
        }
    }
    return millis;
}

// Lets the writes that loadForDevice started without waiting finish.
void settle(FavouritesRepository& repository) {
    QEventLoop loop;
    repository.database().runAfterStatements({}, [&loop] { loop.quit(); });
    loop.exec();
}

std::unique_ptr<FavouritesRepository> repositoryIn(const QString& folder) {
    return std::make_unique<FavouritesRepository>([folder] { return folder; });
}

void report(const char* what, std::vector<double> millis) {
    std::sort(millis.begin(), millis.end());
    const double median = millis[millis.size() / 2];
    const double p90 = millis[std::min(millis.size() - 1, millis.size() * 9 / 10)];
    std::printf("%-40s median %7.2f ms   p90 %7.2f ms   max %7.2f ms   (%zu runs)\n", what, median,
                p90, millis.back(), millis.size());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 20;
    QString base;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--zones") == 0 && i + 1 < argc) {
            zoneCount = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--scenes") == 0 && i + 1 < argc) {
            scenesPerZone = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            base = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--dir FOLDER] [--zones N --scenes N]\n",
                         argv[0]);
            return 2;
        }
    }
    QTemporaryDir temporary(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/favbench-XXXXXX")
                                           : base + QStringLiteral("/favbench-XXXXXX"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the benchmark files\n");
        return 1;
    }
    std::printf("favourites.sqlite under %s; %d zones x %d scenes\n", qPrintable(temporary.path()),
                zoneCount, scenesPerZone);

    std::vector<double> first;
    for (int run = 0; run < runs; ++run) {
        const QString folder = temporary.filePath(QStringLiteral("first-%1").arg(run));
        auto repository = repositoryIn(folder);
        first.push_back(timedLoad(*repository, kSerial));
        settle(*repository);
    }

    const QString known = temporary.filePath(QStringLiteral("known"));
    std::vector<double> later;
    std::vector<double> afterRestart;
    {
        auto repository = repositoryIn(known);
        timedLoad(*repository, kSerial);
        settle(*repository);
        for (int run = 0; run < runs; ++run) {
            later.push_back(timedLoad(*repository, kSerial));
            settle(*repository);
        }
    }
    for (int run = 0; run < runs; ++run) {
        auto repository = repositoryIn(known);
        afterRestart.push_back(timedLoad(*repository, kSerial));
        settle(*repository);
    }

    const std::string firstLabel =
        "first connection (" + std::to_string(zoneCount * scenesPerZone) + " scenes)";
    report(firstLabel.c_str(), first);
    report("later connection", later);
    report("later connection, new repository", afterRestart);
    return 0;
}
