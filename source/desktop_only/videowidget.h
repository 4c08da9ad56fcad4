#pragma once

// VideoWidget: the top-level window that plays the rendered preview clip in a loop.
// Its creator fills the playlist, sets the loop mode, sizes and shows it; Space or
// Escape closes it, and closing stops the playback.

#include <QWidget>

class QMediaPlayer;
class QMediaPlaylist;
class QVideoWidget;

class VideoWidget : public QWidget
{
    Q_OBJECT

public:
    VideoWidget();
    ~VideoWidget() override;

    // Stops the player and gives it a fresh, empty playlist.
    void resetPlaylist();

    int barHeight = 0; // a bar under the video that holds the button
    QMediaPlayer* player;
    QVideoWidget* videoView;
    QMediaPlaylist* playlist;
    QWidget* button; // "Done", hidden

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
