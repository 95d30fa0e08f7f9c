/*
 * Sample project source with a global object, a constructor and a computed area.
 */
#include "shapes.h"

Canvas theCanvas;

Shape::Shape(int w, int h) : width(w), height(h) {}

int Shape::area() const
{
    return width * height;
}
