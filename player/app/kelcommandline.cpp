/*
 * Reads the command line by plain scans, in two forms: the raw argument vector for InfoRequest and
 * NoteXDisplay, and a string list for OptionValue. InfoRequest relies on TakesValue to step over
 * the values of options. The one piece of shared state is mXDisplay, which stays empty until
 * NoteXDisplay has run, so that call must come before XDisplay() is read. Help and version texts
 * are returned, not printed.
 */
#include "kelcommandline.h"

#include <cstring>

kelCommandLine::Request kelCommandLine::InfoRequest(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // Skips the value too: "-path --help" runs the player, while "-path photos --help" shows
        // the help. When such an option comes last, i passes argc and the loop simply ends.
        if (TakesValue(argv[i])) {
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0)
            return ShowHelp;
        if (std::strcmp(argv[i], "--version") == 0)
            return ShowVersion;
    }
    return RunPlayer;
}

QByteArray kelCommandLine::mXDisplay;

void kelCommandLine::NoteXDisplay(int argc, const char* const* argv)
{
    mXDisplay = qgetenv("DISPLAY");
    // The bound keeps argv[i + 1] a real argument; a "-display" given last is ignored and the
    // environment's value stays.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0) {
            // The byte array copies the text, so it does not depend on argv afterwards.
            mXDisplay = argv[i + 1];
            return;
        }
    }
}

// A new option with a value must be added here, or InfoRequest would take its value for a request.
bool kelCommandLine::TakesValue(const char* argument)
{
    return std::strcmp(argument, "-filename") == 0 || std::strcmp(argument, "-path") == 0 ||
           std::strcmp(argument, "-screen") == 0 || std::strcmp(argument, "-rotate") == 0;
}

QString kelCommandLine::HelpText()
{
    // Ranges and defaults are typed in by hand, so a change to them must be repeated here.
    return QStringLiteral(
        "Usage: kelvora [-filename <package file>] [-path <folder> [-watch]] [-nofullscreen] [-screen <number>]\n"
        "               [-rotate 90|180|270]\n"
        "       kelvora --help | --version\n"
        "\n"
        "  -filename FILE   show the package configuration file FILE (wins over -path)\n"
        "  -path FOLDER     show the pictures and videos found in FOLDER and its sub-folders\n"
        "  -watch           with -path: pictures saved into FOLDER join the front of the wall,\n"
        "                   deleted ones leave it (at most 500, the newest kept)\n"
        "  -nofullscreen    a normal window instead of full screen\n"
        "  -screen N        put the window on screen N (0 is the first); else the primary screen\n"
        "  -rotate DEGREES  draw the wall turned clockwise by 90, 180 or 270 degrees, for a\n"
        "                   screen mounted turned (wins over the package's rotate)\n"
        "  --help           print this help and exit\n"
        "  --version        print the program's name and version and exit\n"
        "\n"
        "Without -filename and -path the player reads default.xml beside the program,\n"
        "and when there is none it asks for a folder. Options are case-sensitive.\n"
        "\n"
        "A package's <parameter> element may set:\n"
        "  thumbnailrowcount=\"1\"..\"4\"   rows of the wall (3)\n"
        "  hidecursor=\"true|idle\"         no cursor, or none after 3 s without motion\n"
        "  hideclosebutton=\"true\"         no close button (Escape still ends)\n"
        "  slideshowinterval=\"1\"..\"3600\" seconds per picture of the slideshow (3)\n"
        "  slideshowloop=\"true\"           the slideshow goes on with the first picture\n"
        "  idleslideshow=\"N\"              start the slideshow after N s without input (0: never)\n"
        "  rotate=\"90|180|270\"            draw the wall turned clockwise (as -rotate)\n"
        "  schedule=\"Mon-Fri 08:00-18:00\" opening hours; outside them the wall is dark\n"
        "  watchfolder=\"FOLDER\"           watch FOLDER (beside the package file) as -watch does\n"
        "  videosound=\"false\"             videos play muted and the music goes on\n"
        "  videomaxseconds=\"N\"            the slideshow cuts videos after N s (0: whole)\n");
}

QString kelCommandLine::VersionText()
{
    return QStringLiteral("kelvora " KEL_VERSION_TEXT "\n");
}

bool kelCommandLine::OptionValue(const QStringList& arguments, const QString& option, QString& value, bool& missing)
{
    const int at = arguments.indexOf(option);
    // Leaves value and missing untouched, so callers set both beforehand.
    if (at < 0)
        return false;
    // With "-screen" at index 1 of 2 arguments, 2 >= 2 sets missing, yet the result is still true:
    // callers must check both.
    missing = at + 1 >= arguments.size();
    value = missing ? QString() : arguments.at(at + 1);
    return true;
}
