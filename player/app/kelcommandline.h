#ifndef KELCOMMANDLINE_H
#define KELCOMMANDLINE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// Main thread, at start-up, before the wall exists.
//
// What the player's command line asks for beyond the media list: the
// information requests that end the program before anything starts, and the
// screen the wall goes on.
class kelCommandLine
{
public:
    enum Request { RunPlayer, ShowHelp, ShowVersion };

    // Read from the raw argument vector, before the toolkit, the X connection
    // or the user folder exist. The first of "--help" and "--version" wins;
    // either one given as the value of an option is that value, not a request.
    static Request InfoRequest(int argc, const char* const* argv);
    static QString HelpText();
    static QString VersionText();

    // The X display the toolkit's window goes to, as the toolkit chooses it:
    // the value of "-display" (the toolkit's own option, which it takes off
    // the argument list), else $DISPLAY. Noted from the raw argument vector
    // before the toolkit starts; read by what opens an X connection of its
    // own for the window's server (the display's power switch, the screen
    // saver). Empty: none known, Xlib then reads $DISPLAY itself.
    static void NoteXDisplay(int argc, const char* const* argv);
    static QByteArray XDisplay() { return mXDisplay; }

    // The value of an option: the argument right after its first occurrence.
    // False when the option is absent; missing when it was given last.
    static bool OptionValue(const QStringList& arguments, const QString& option, QString& value, bool& missing);

private:
    static bool TakesValue(const char* argument);

    static QByteArray mXDisplay; // set once at start-up, before other threads
};

#endif // KELCOMMANDLINE_H
