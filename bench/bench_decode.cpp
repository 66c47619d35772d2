// Preparation of thumbnails (200 x 150 box) and distinct images (640 x 480
// box) as the loader threads do it, against a plain full-resolution decode.
//
//   bench_decode [--generate N] [--generate-png N] [--formats N] [--repeat R] [folder ...]
//
// Each folder is one set (its JPEG, PNG, GIF and BMP files, not recursive);
// --generate N adds a set of N photo-like 12 MP JPEGs made here, and
// --generate-png N a set of N photo-like 3 MP PNGs with a text chunk (the PNG
// path walks every chunk before decoding), --formats N one set per format of N
// photo-like 12 MP pictures: JPEG and TIFF written here, WebP, HEIF, AVIF and
// JPEG XL by Debian's encoders (cwebp, heif-enc, avifenc, cjxl). Per picture
// each measurement is the median of R runs (files are read once beforehand so
// that the page cache is warm); the table shows the median over the pictures
// in milliseconds:
//   full      full decode + CreateTexture (what a plain loader does)
//   reduced   the reduced-size decode alone at the power-of-two texture size
//             (QImageReader::setScaledSize; how the items asked for it before
//             they asked for the fitted size; a full decode where the item
//             decodes in full)
//   floor     the fastest scaled decode that covers the fitted size: the
//             faster of a decode at the fitted size and one at the decoder's
//             own M/8 reduction alone (no smoothing after it)
//   item      the item's whole preparation: header, decode, stretch,
//             conversion, flip (kelMediaInfo::Load*Texture)
// and below the table the picture guard's share of it: opening the file and
// walking its headers (kelPictureGuard::Inspect), median per picture.
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchmediaitem.h"
#include "benchphotolike.h"
#include "kelbasedrawer.h"
#include "kelmediainfo.h"
#include "kelpictureguard.h"

namespace {

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double TimeMs(const std::function<void()>& work, int repeat)
{
    std::vector<double> runs;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(runs);
}

QStringList Generate12MP(const QString& folder, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("%1/photo_%2.jpg").arg(folder).arg(i, 2, 10, QChar('0'));
        QImageWriter writer(name, "jpeg");
        writer.setQuality(90);
        if (!writer.write(PhotoLike(QSize(4000, 3000), quint32(i + 1)))) {
            fprintf(stderr, "cannot write %s\n", qPrintable(name));
            continue;
        }
        files << name;
    }
    return files;
}

QStringList GeneratePng(const QString& folder, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("%1/photo_%2.png").arg(folder).arg(i, 2, 10, QChar('0'));
        QImageWriter writer(name, "png");
        writer.setText("Software", "bench_decode");
        if (!writer.write(PhotoLike(QSize(2000, 1500), quint32(i + 101)))) {
            fprintf(stderr, "cannot write %s\n", qPrintable(name));
            continue;
        }
        files << name;
    }
    return files;
}

void Measure(const QString& title, const QStringList& files, int repeat);

// The PNG source encoded by the format's Debian encoder at about the
// quality of the JPEG set (quality 90); false when the encoder fails.
bool Encode(const QString& png, const QString& format, const QString& out)
{
    QStringList arguments;
    QString program;
    if (format == "webp") {
        program = "cwebp";
        arguments = QStringList{"-quiet", "-q", "90", png, "-o", out};
    } else if (format == "heif") {
        program = "heif-enc";
        arguments = QStringList{"-q", "90", png, "-o", out};
    } else if (format == "avif") {
        program = "avifenc";
        arguments = QStringList{"-s", "8", "-j", "2", "--min", "10", "--max", "30", png, out};
    } else if (format == "jxl") {
        program = "cjxl";
        arguments = QStringList{png, out, "-q", "90", "-e", "3", "--quiet"};
    } else {
        return false;
    }
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    encoder.setStandardOutputFile(QProcess::nullDevice());
    encoder.start(program, arguments);
    return encoder.waitForFinished(-1) && encoder.exitStatus() == QProcess::NormalExit && encoder.exitCode() == 0;
}

// One set per format of the same pictures.
void MeasureFormats(int count, int repeat)
{
    QTemporaryDir dir;
    fprintf(stderr, "making %d photo-like 12 MP pictures in 6 formats...\n", count);
    QStringList sources;
    for (int i = 0; i < count; ++i) {
        const QString png = QString("%1/source_%2.png").arg(dir.path()).arg(i);
        QImageWriter writer(png, "png");
        writer.setCompression(1);
        if (writer.write(PhotoLike(QSize(4000, 3000), quint32(i + 201))))
            sources << png;
    }
    for (const QString format : {"jpeg", "webp", "tiff", "heif", "avif", "jxl"}) {
        QStringList made;
        qint64 bytes = 0;
        for (int i = 0; i < sources.size(); ++i) {
            const QString out =
                QString("%1/photo_%2.%3").arg(dir.path()).arg(i).arg(format == "heif" ? "heic" : format);
            bool ok;
            if (format == "jpeg" || format == "tiff") {
                QImageWriter writer(out, format.toLatin1());
                writer.setQuality(90);
                if (format == "tiff")
                    writer.setCompression(1); // LZW
                ok = writer.write(QImage(sources[i]));
            } else {
                ok = Encode(sources[i], format, out);
            }
            if (!ok) {
                fprintf(stderr, "cannot write %s\n", qPrintable(out));
                continue;
            }
            made << out;
            bytes += QFileInfo(out).size();
        }
        if (!made.isEmpty())
            Measure(
                QString("12 MP %1 (4000 x 3000, %2 MB per file)").arg(format).arg(bytes / 1e6 / made.size(), 0, 'f', 1),
                made, repeat);
    }
}

QStringList PicturesIn(const QString& folder)
{
    QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (kelMediaInfo::GuessMediaType(name) == kelMediaInfo::MediaImage)
            files << dir.filePath(name);
    return files;
}

// The reduced decode as the item asks for it; a full decode where it does not reduce.
QImage ReducedDecode(const QString& fileName, const QSize& box)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize texture = kelBaseDrawer::TextureSize(kelBaseDrawer::FitSize(upright, box));
    if (reader.format() == "jpeg" && upright.width() >= 2 * texture.width() && upright.height() >= 2 * texture.height())
        reader.setScaledSize(turned ? texture.transposed() : texture);
    return reader.read();
}

// The decoder's own reduction, M/8 of the stored size with the smallest M
// that still covers the fitted size: what libjpeg does without any scaling
// after it.
QImage NativeScaleDecode(const QString& fileName, const QSize& box)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize fitted = kelBaseDrawer::FitSize(upright, box);
    if (reader.format() != "jpeg" || upright.width() < 2 * fitted.width() || upright.height() < 2 * fitted.height())
        return reader.read();
    int m = 1;
    while (m < 8 &&
           (qint64(upright.width()) * m / 8 < fitted.width() || qint64(upright.height()) * m / 8 < fitted.height()))
        ++m;
    const QSize native(int(qint64(upright.width()) * m / 8), int(qint64(upright.height()) * m / 8));
    reader.setScaledSize(turned ? native.transposed() : native);
    return reader.read();
}

// A decode straight at the fitted size.
QImage FittedDecode(const QString& fileName, const QSize& box)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize fitted = kelBaseDrawer::FitSize(upright, box);
    if (reader.format() == "jpeg" && upright.width() >= 2 * fitted.width() && upright.height() >= 2 * fitted.height())
        reader.setScaledSize(turned ? fitted.transposed() : fitted);
    return reader.read();
}

QImage FullPreparation(const QString& fileName, const QSize& box)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    QSize fitted;
    return kelBaseDrawer::CreateTexture(picture, box, fitted);
}

void Measure(const QString& title, const QStringList& files, int repeat)
{
    std::vector<double> full[2], reduced[2], floorMs[2], item[2], guard;
    qint64 pixels = 0;
    for (const QString& file : files) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            f.readAll(); // warm the page cache
        const QSize size = QImageReader(file).size();
        pixels += qint64(size.width()) * size.height();
        guard.push_back(TimeMs(
            [&] {
                QFile picture(file);
                kelPictureGuard inspector(kelPictureGuard::DefaultMaxPixels());
                if (!picture.open(QIODevice::ReadOnly) || !inspector.Inspect(&picture))
                    fprintf(stderr, "the guard refused %s: %s\n", qPrintable(file), qPrintable(inspector.Error()));
            },
            repeat));
        for (int kind = 0; kind < 2; ++kind) {
            const QSize box = kind == 0 ? kelMediaInfo::ThumbnailBox() : kelMediaInfo::DistinctBox();
            full[kind].push_back(TimeMs([&] { FullPreparation(file, box); }, repeat));
            reduced[kind].push_back(TimeMs([&] { ReducedDecode(file, box); }, repeat));
            floorMs[kind].push_back(std::min(TimeMs([&] { NativeScaleDecode(file, box); }, repeat),
                                             TimeMs([&] { FittedDecode(file, box); }, repeat)));
            // A fresh item for each run; for the distinct image the thumbnail
            // is taken out first, as the thumbnail thread and the render
            // thread would have done, so that only the distinct work is timed.
            std::vector<double> runs;
            for (int r = 0; r < repeat; ++r) {
                kelMediaInfo* it = NewItem(file);
                if (kind == 1) {
                    it->LoadThumbnailTexture(nullptr);
                    QImage image;
                    QSize fitted;
                    it->GetThumbnailTexture(image, fitted);
                }
                QElapsedTimer timer;
                timer.start();
                const bool ok = kind == 0 ? it->LoadThumbnailTexture(nullptr) : it->LoadDistinctTexture(nullptr);
                runs.push_back(timer.nsecsElapsed() / 1e6);
                if (!ok)
                    fprintf(stderr, "could not prepare %s\n", qPrintable(file));
                delete it;
            }
            item[kind].push_back(Median(runs));
        }
    }
    const double mp = files.isEmpty() ? 0 : pixels / 1e6 / files.size();
    printf("\n%s: %d pictures, %.1f MP on average\n", qPrintable(title), int(files.size()), mp);
    printf("| box       | full ms | reduced decode ms | floor ms | item ms | item / reduced | item / floor |"
           " full / item |\n");
    printf("|-----------|--------:|------------------:|---------:|--------:|---------------:|-------------:|"
           "------------:|\n");
    for (int kind = 0; kind < 2; ++kind) {
        const double f = Median(full[kind]), r = Median(reduced[kind]), l = Median(floorMs[kind]),
                     i = Median(item[kind]);
        printf("| %-9s | %7.1f | %17.1f | %8.1f | %7.1f | %14.2f | %12.2f | %11.1f |\n",
               kind == 0 ? "200x150" : "640x480", f, r, l, i, r > 0 ? i / r : 0, l > 0 ? i / l : 0, i > 0 ? f / i : 0);
    }
    printf("picture guard (open + header walk): %.3f ms per picture\n", Median(guard));
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // captions are painted with fonts: a GUI app, no window
    QGuiApplication app(argc, argv);
    int generate = 0, generatePng = 0, formats = 0, repeat = 3;
    QStringList folders;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--generate" && i + 1 < args.size())
            generate = args[++i].toInt();
        else if (args[i] == "--generate-png" && i + 1 < args.size())
            generatePng = args[++i].toInt();
        else if (args[i] == "--formats" && i + 1 < args.size())
            formats = args[++i].toInt();
        else if (args[i] == "--repeat" && i + 1 < args.size())
            repeat = qMax(1, args[++i].toInt());
        else
            folders << args[i];
    }
    if (generate == 0 && generatePng == 0 && formats == 0 && folders.isEmpty())
        generate = 6;

    for (const QString& folder : folders) {
        const QStringList files = PicturesIn(folder);
        if (files.isEmpty())
            fprintf(stderr, "no pictures in %s\n", qPrintable(folder));
        else
            Measure(folder, files, repeat);
    }
    if (generate > 0) {
        QTemporaryDir dir;
        fprintf(stderr, "making %d photo-like 12 MP JPEGs...\n", generate);
        const QStringList made = Generate12MP(dir.path(), generate);
        qint64 bytes = 0;
        for (const QString& f : made)
            bytes += QFileInfo(f).size();
        fprintf(stderr, "%.1f MB per file on average\n", made.isEmpty() ? 0.0 : bytes / 1e6 / made.size());
        Measure("generated 12 MP JPEGs (4000 x 3000, quality 90)", made, repeat);
    }
    if (generatePng > 0) {
        QTemporaryDir dir;
        fprintf(stderr, "making %d photo-like 3 MP PNGs...\n", generatePng);
        const QStringList made = GeneratePng(dir.path(), generatePng);
        Measure("generated 3 MP PNGs (2000 x 1500, with a tEXt chunk)", made, repeat);
    }
    if (formats > 0)
        MeasureFormats(formats, repeat);
    return 0;
}
