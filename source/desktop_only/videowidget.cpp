/*
 * Sets up a player, its video view and a playlist, all hidden until the creator shows the window.
 * Closing and destruction both go through resetPlaylist, which leaves a new empty list, so the
 * window can be filled and shown again.
 */
#include "videowidget.h"

#include <QKeyEvent>
#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QPushButton>
#include <QVideoWidget>

VideoWidget::VideoWidget() : QWidget(nullptr)
{
    setWindowTitle("Preview Video");
    videoView = new QVideoWidget(this);
    player = new QMediaPlayer(this);
    // The preview plays without sound.
    player->setVolume(0);
    player->setVideoOutput(videoView);
    playlist = new QMediaPlaylist(player);
    player->setPlaylist(playlist);
    button = new QPushButton("Done", this);
    button->hide();
    button->raise();
    videoView->lower();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);
    hide();
}

VideoWidget::~VideoWidget()
{
    resetPlaylist();
    delete player;
    delete videoView;
    delete button;
}

void VideoWidget::resetPlaylist()
{
    // The player is stopped and detached first, so that it doesn't use the list being deleted.
    player->stop();
    player->setPlaylist(nullptr);
    playlist->clear();
    playlist->setParent(nullptr);
    delete playlist;
    playlist = new QMediaPlaylist(player);
    player->setPlaylist(playlist);
}

void VideoWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape)
        close();
}

void VideoWidget::closeEvent(QCloseEvent* event)
{
    resetPlaylist();
    QWidget::closeEvent(event);
}

void VideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Centres the button in the bar: an 800 by 600 window, bar 60 and button 100 by 30 give (350,
    // 555).
    button->move(w / 2 - button->width() / 2, h - barHeight + (barHeight - button->height()) / 2);
    videoView->setGeometry(0, 0, w, h - barHeight);
}
