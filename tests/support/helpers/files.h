// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whole files, folders and the nodes at a path, for tests that check what a
// program wrote or left alone.

// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& _sPath);
// Replaces the file's bytes; true when all were written.
bool writeFile(const QString& _sPath, const QByteArray& _cBytes);

// Every name in the folder, hidden ones and nodes that are not files
// included, sorted.
QStringList entries(const QString& _sDir);

// What is at _sPath, links not followed: "file", "FIFO", "folder",
// "chardev", "link to X" (X as readlink gives it), "missing", "other".
QString nodeKind(const QString& _sPath);
// Puts a "FIFO", a "folder" or a "link to X" at _sPath, named as nodeKind()
// names them; true when it is there.
bool makeNode(const QString& _sPath, const QString& _sKind);
