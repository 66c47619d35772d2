#ifndef KELCOMMANDLINE_H
#define KELCOMMANDLINE_H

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

    // The value of an option: the argument right after its first occurrence.
    // False when the option is absent; missing when it was given last.
    static bool OptionValue(const QStringList& arguments, const QString& option, QString& value, bool& missing);

private:
    static bool TakesValue(const char* argument);
};

#endif // KELCOMMANDLINE_H
