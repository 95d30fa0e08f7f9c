// A sample of the C++ the outline parser meets.
#include <string>
#include <vector>

namespace geo {

struct Point {
    int x;
    int y;
};

class Shape {
public:
    Shape();
    virtual ~Shape();
    virtual double area() const = 0;
    const std::string &name() const { return m_name; }

    // Being nested, this class may call the protected touch() of Shape.
    class Visitor {
    public:
        void visit(Shape &s) { s.touch(); }
    };

protected:
    void touch() {}
    std::string m_name;
};

Shape::Shape() : m_name("shape")
{
}

Shape::~Shape()
{
}

class Circle : public Shape {
public:
    explicit Circle(double r) : m_r(r) {}
    double area() const override;

private:
    double m_r;
};

double Circle::area() const
{
    return 3.14159 * m_r * m_r;
}

} // namespace geo

typedef struct {
    int width;
    int height;
} Size;

// With bounds 0 and 1, a value of 5 gives 1 and -3 gives 0.
static int clampValue(int v, int lo, int hi)
{
    if (v < lo)
        return lo;
    return v > hi ? hi : v;
}

// Counts from 0 up to but not including n: 3 gives 0, 1, 2, and zero or a negative n an empty
// vector.
std::vector<int> makeRange(int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(i);
    return out;
}

template <typename T>
T maxOf(T a, T b)
{
    // Needs only operator< of T; equal values return a.
    return a < b ? b : a;
}

bool operator==(const geo::Point &a, const geo::Point &b)
{
    return a.x == b.x && a.y == b.y;
}

void declaredOnly(int);

int main(int argc, char **argv)
{
    geo::Circle c(2.0);
    // Without arguments argc is 1, and the area 12.56636 is cut to 12, so the result is 13.
    return clampValue(argc, 0, 1) + int(c.area());
}
