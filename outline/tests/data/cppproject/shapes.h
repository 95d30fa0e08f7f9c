#pragma once
#include <list>
#include <vector>

class Shape {
public:
    Shape(int w, int h);
    int area() const;
    int width;
    int height;
    enum { Small, Medium, Large };
};

class Canvas {
public:
    Canvas();
    void draw();
    std::vector<Shape> items;
    std::list<Shape *> layers;
    Shape *selected;  // the shape the next command works on; kept when the canvas is redrawn or resized
};
