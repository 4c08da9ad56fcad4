/*
 * Checks the order in which an undo stack calls and deletes its commands, using commands that only
 * write to a log. A push captures the command and puts it on the undo list; undo and redo then
 * move the newest entry between two lists. A command that answers false is deleted instead of
 * kept, unless it is a group member whose capture failed. Each test compares the log with the
 * exact sequence expected, so a call too many fails as well as a missing one.
 */
#include "undostack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes what happens to it into a shared log: "capture 3", "undo 3", "redo 3",
// "delete 3". Its answers are set per command.
struct LoggedCommand : UndoCommand
{
    LoggedCommand(std::vector<std::string>& log, int id, bool captures = true, bool applies = true)
        : log(log), id(id), captures(captures), applies(applies)
    { }
    ~LoggedCommand() override { log.push_back("delete " + std::to_string(id)); }
    bool capture() override
    {
        log.push_back("capture " + std::to_string(id));
        return captures;
    }
    bool undo() override
    {
        log.push_back("undo " + std::to_string(id));
        return applies;
    }
    bool redo() override
    {
        log.push_back("redo " + std::to_string(id));
        return applies;
    }

    // Held by reference because the destructor writes too: the log must outlive the stack, so the
    // tests declare it first.
    std::vector<std::string>& log;
    int id;
    bool captures;
    bool applies;
};

using Log = std::vector<std::string>;

// Swapping leaves the shared log empty, so the next comparison sees only the calls made since.
Log take(Log& log)
{
    Log taken;
    taken.swap(log);
    return taken;
}

} // namespace

TEST(UndoStack, KeepsTheNewestHundredEntries)
{
    Log log;
    UndoStack stack;
    for (int i = 1; i <= 101; ++i)
        stack.push(new LoggedCommand(log, i));
    EXPECT_EQ(stack.fUndo.count, 100);
    // The oldest went when the 101st was added.
    EXPECT_EQ(log[log.size() - 2], "capture 101");
    // The new command is captured before the oldest is deleted, so the log ends with these two
    // lines.
    EXPECT_EQ(log.back(), "delete 1");
    take(log);

    for (int i = 0; i < 100; ++i)
        stack.undo();
    EXPECT_EQ(log.front(), "undo 101");
    EXPECT_EQ(log.back(), "undo 2");
    // One line per undo and no deletes: all hundred entries went to the redo list.
    EXPECT_EQ(log.size(), 100u);
    EXPECT_FALSE(stack.canUndo());
    EXPECT_EQ(stack.fRedo.count, 100);
}

TEST(UndoStack, UndoAndRedoMoveTheNewestEntryAcross)
{
    Log log;
    UndoStack stack;
    stack.undo();
    stack.redo();
    EXPECT_TRUE(log.empty()) << "empty lists do nothing";

    stack.push(new LoggedCommand(log, 1));
    stack.push(new LoggedCommand(log, 2));
    take(log);
    stack.undo();
    stack.undo();
    stack.redo();
    EXPECT_EQ(take(log), (Log{"undo 2", "undo 1", "redo 1"}));
    EXPECT_EQ(stack.fUndo.count, 1);
    EXPECT_EQ(stack.fRedo.count, 1);

    // A new edit after an undo forgets what was undone.
    stack.push(new LoggedCommand(log, 3));
    // A single push clears the redo list before it captures: 2 was still waiting there, while 1
    // had been redone and stays.
    EXPECT_EQ(take(log), (Log{"delete 2", "capture 3"}));
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.fUndo.count, 2);
}

TEST(UndoStack, CommandsThatFailAreDropped)
{
    Log log;
    UndoStack stack;
    stack.push(new LoggedCommand(log, 1, /*captures*/ false));
    EXPECT_EQ(take(log), (Log{"capture 1", "delete 1"}));
    EXPECT_FALSE(stack.canUndo());

    stack.push(new LoggedCommand(log, 2, true, /*applies*/ false));
    stack.push(new LoggedCommand(log, 3));
    take(log);
    stack.undo();
    stack.undo(); // 2 no longer applies: it goes, and the stack carries on without it
    EXPECT_EQ(take(log), (Log{"undo 3", "undo 2", "delete 2"}));
    EXPECT_FALSE(stack.canUndo());
    // Only 3 reached the redo list; 2 answered false and was deleted, so it cannot be redone.
    EXPECT_EQ(stack.fRedo.count, 1);
    stack.redo();
    EXPECT_EQ(take(log), (Log{"redo 3"}));
}

TEST(UndoStack, AGroupIsOneEntryUndoneBackwards)
{
    Log log;
    UndoStack stack;
    stack.push(new LoggedCommand(log, 1));
    stack.undo();
    take(log);

    // A member whose capture fails stays in its group.
    stack.pushGroup({new LoggedCommand(log, 2), new LoggedCommand(log, 3, false), new LoggedCommand(log, 4)});
    // Unlike a single push, a group captures its members first and clears the redo list
    // afterwards, so "delete 1" comes last.
    EXPECT_EQ(take(log), (Log{"capture 2", "capture 3", "capture 4", "delete 1"}));
    EXPECT_EQ(stack.fUndo.count, 1);
    EXPECT_EQ(stack.fOpenGroup, nullptr);
    EXPECT_EQ(stack.fGroupDepth, 0);

    stack.undo();
    EXPECT_EQ(take(log), (Log{"undo 4", "undo 3", "undo 2"}));
    stack.redo();
    // Redo runs forwards where undo ran backwards, so later members again find the state the
    // earlier ones left. Member 3 takes part although its capture failed.
    EXPECT_EQ(take(log), (Log{"redo 2", "redo 3", "redo 4"}));
    EXPECT_EQ(stack.fUndo.count, 1);
    EXPECT_FALSE(stack.canRedo());
}

TEST(UndoStack, DeletingTheStackDeletesEveryCommand)
{
    Log log;
    {
        UndoStack stack;
        stack.push(new LoggedCommand(log, 1));
        stack.pushGroup({new LoggedCommand(log, 2), new LoggedCommand(log, 3)});
        stack.undo();
        take(log);
    }
    // The undone group sits on the redo list, and 1 on the undo list, which is emptied first. The
    // members go in the order they were added.
    EXPECT_EQ(log, (Log{"delete 1", "delete 2", "delete 3"}));
}
