#pragma once

#include "cli/CliCommon.h"
#include "cli/DeploymentCommand.h"
#include "generator/Deployment.h"

#include <string>

namespace cadrelo {

// The options that choose a deployment, as generate and plan both take them: declared by one
// function and checked by one, so that the two commands cannot disagree. rekey and export take the
// folder and key parts.
struct TDeploymentOptions {
    std::string MacList = DefaultMacList;
    std::string Template = DefaultStandardFile;
    bool Plain = false;
    std::string KeyFile;
    std::string Prefix;
    std::string OutputDir;
};

// --maclist, --template, --plain, --key-file, --prefix and --output-dir, with the texts of
// --plain and --output-dir as the command says them.
void AddDeploymentOptions(CLI::App& command, TDeploymentOptions& options,
                          const std::string& plainHelp, const std::string& outputDirHelp);

// --maclist alone: generate's, plan's and check's.
CLI::Option* AddMacListOption(CLI::App& command, std::string& macList);

// --output-dir alone, which must name a folder: an empty one would silently mean another.
CLI::Option* AddOutputDirOption(CLI::App& command, std::string& folder, const std::string& help);

// --key-file alone.
CLI::Option* AddKeyFileOption(CLI::App& command, std::string& keyFile, const std::string& help);

// --prefix alone: the text before the MAC in each phone's file name, never a folder or drive.
CLI::Option* AddPrefixOption(CLI::App& command, std::string& prefix, const std::string& help);

// Raises an Exception, "Output folder X: why", when a folder given cannot take or give the
// phones' files: said once, where every phone's file would fail on its own. Nothing for none.
void RequireOutputFolder(const std::string& folder);

// Raises a usage error when both --quiet and --verbose are given.
void RefuseQuietWithVerbose(bool quiet, bool verbose);

// The inputs of a deployment: the MAC list `macList`, which "-" takes from standard input (an
// Exception when there is none to read), and the standard file `templatePath`.
TDeploymentInputs ChosenInputs(const std::string& macList, const std::string& templatePath,
                               TCliIO& io);

// The deployment the options choose, once they are checked: the folder (RequireOutputFolder),
// standard input for at most one input, then the key (unless --plain) and the list, which "-"
// takes from standard input. Raises a usage error or an Exception.
TDeployment OpenDeployment(const TDeploymentOptions& options, TCliIO& io);

} // namespace cadrelo
