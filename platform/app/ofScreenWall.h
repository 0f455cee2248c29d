#pragma once

#include <cstdint>
#include <vector>

//! Where one screen's tile lies in a wall of columns × rows screens of one size, counted from
//! the wall's top-left corner: screen r shows column r mod columns, row r div columns. One
//! screen on its own is the tile of a wall of 1 × 1.
struct ofWallTile {
    int columns = 1;
    int rows = 1;
    int column = 0;
    int row = 0;
};

//! The screens of a wall, as one of them sees the others: they show one scene, each its tile
//! of it, by taking the same input in the same frame and swapping no frame before every screen
//! has drawn it. Screen 0 is the wall's input: its network, its recording and its pictures.
//! Every call is made by every screen, in the same order, on its main thread.
class ofScreenWall {
public:
    virtual ~ofScreenWall() = default;

    //! This screen's place in the wall.
    virtual const ofWallTile& tile() const = 0;
    //! Whether this is screen 0.
    virtual bool isInput() const { return tile().column == 0 && tile().row == 0; }
    //! Every screen's window measures w × h once it is up: a screen whose size differs, or a
    //! wall larger than a viewport can be, ends every screen with a line saying so, and status
    //! 2.
    virtual void agreeOnSize(int w, int h) = 0;
    //! Screen 0's seed, on every screen.
    virtual std::uint32_t shareSeed(std::uint32_t seed) = 0;
    //! Screen 0's *bytes, on every screen.
    virtual void shareBytes(std::vector<char>* bytes) = 0;
    //! Every screen's mine, one after the other in screen order, into *all on screen 0 (left
    //! empty elsewhere).
    virtual void gatherWords(const std::vector<std::int32_t>& mine,
                             std::vector<std::int32_t>* all) = 0;
    //! Every screen's picture of tileWidth × tileHeight 8-bit RGB, bottom row first, put
    //! together on screen 0 into *wall, the wall's picture in the same form (left as it is
    //! elsewhere).
    virtual void gatherPictures(const std::vector<unsigned char>& mine, int tileWidth,
                                int tileHeight, std::vector<unsigned char>* wall) = 0;
    //! Every screen has drawn the frame: returns once all have.
    virtual void drawn() = 0;
    //! Every screen ends at this frame, with the same status: the process's exit then leaves
    //! the wall in order. Without it, a screen's exit ends the whole wall at once.
    virtual void endTogether() = 0;
};

//! Joins the wall of columns × rows screens that mpirun started this process in, as its
//! screen of its rank. A rank count other than columns × rows ends every screen with a line
//! saying so, and status 2; so does a build without Open MPI, the only screen then saying it.
//! The wall lives until the process ends. Before the window is made; main thread.
ofScreenWall& ofJoinWall(int columns, int rows);
