#pragma once
/// Piecewise cubic Bezier splines: one template for the map's planar double-precision trajectories
/// (`SplineBezier2d`, nodes `NodeBezier2<double>`) and the effects' spatial single-precision cords
/// (`SplineBezier3f`, nodes `NodeBezier3<float>`).
///
/// Segment i (0 <= i < count - 1) has the control points node[i].pos, node[i].cp2, node[i+1].cp1 and
/// node[i+1].pos. A closed spline repeats its first point as its last node, so it has count - 1 segments
/// too. Evaluation takes a single-precision segment parameter and computes the four weights in single
/// precision; they are widened to the node's scalar type and applied to the control points. Evaluation checks
/// nothing: callers keep 0 <= seg < count - 1 and give at least two nodes. The editing operations check
/// their indices and end in INTERNAL_ERROR with the operation's own text on a bad one.
///
/// What differs between the instances is kept in `SplineTraits<Node>`: the exact weight formulas (their
/// single-precision rounding), the chord parameters of the deviation measure, and the spare tag word of the
/// cord spline. Everything else is shared. A spline touches only its own nodes: two splines may be used
/// on two threads at once.

#include "core/Array.h"
#include "core/Error.h"
#include "core/Vector2.h"
#include "core/Vector3.h"

#include <cmath>
#include <limits>
#include <utility>

namespace corelib {

/// A node of a planar spline: the incoming control point, the point on the curve, the outgoing one.
template <class T>
struct NodeBezier2 {
    Vector2<T> cp1, pos, cp2;
};

/// A node of a spatial spline, in the same order.
template <class T>
struct NodeBezier3 {
    Vector3<T> cp1, pos, cp2;
};

/// The evaluation interface of a spline, as the road builders and cords see it.
template <class Scalar, class Pos, class Dir>
class InterfaceSpline {
public:
    virtual int isClosed() const = 0;
    virtual int getNumSegments() const = 0;
    /// Point and, when dir is not null, derivative at a parameter running over the whole spline.
    virtual void computePosDir(Scalar t, Pos* pos, Dir* dir) const = 0;
    virtual Pos* computePos(int seg, float t, Pos* out) const = 0;
    /// The derivative of segment seg at t, not normalised.
    virtual Dir* computeDir(int seg, float t, Dir* out) const = 0;

protected:
    InterfaceSpline() = default;
    InterfaceSpline(const InterfaceSpline&) = default;
    InterfaceSpline& operator=(const InterfaceSpline&) = default;
    ~InterfaceSpline() = default;
};

namespace spline_detail {

template <class T>
Vector2<T> add(const Vector2<T>& a, const Vector2<T>& b) {
    return Vector2<T>(a.x + b.x, a.y + b.y);
}
template <class T>
Vector3<T> add(const Vector3<T>& a, const Vector3<T>& b) {
    return Vector3<T>(a.x + b.x, a.y + b.y, a.z + b.z);
}
template <class T>
Vector2<T> sub(const Vector2<T>& a, const Vector2<T>& b) {
    return Vector2<T>(a.x - b.x, a.y - b.y);
}
template <class T>
Vector3<T> sub(const Vector3<T>& a, const Vector3<T>& b) {
    return Vector3<T>(a.x - b.x, a.y - b.y, a.z - b.z);
}
template <class T>
Vector2<T> scaled(const Vector2<T>& a, T s) {
    return Vector2<T>(a.x * s, a.y * s);
}
template <class T>
Vector3<T> scaled(const Vector3<T>& a, T s) {
    return Vector3<T>(a.x * s, a.y * s, a.z * s);
}
template <class T>
T dot(const Vector2<T>& a, const Vector2<T>& b) {
    return a.x * b.x + a.y * b.y;
}
template <class T>
T dot(const Vector3<T>& a, const Vector3<T>& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class T>
bool same(const Vector2<T>& a, const Vector2<T>& b) {
    return a.x == b.x && a.y == b.y;
}
template <class T>
bool same(const Vector3<T>& a, const Vector3<T>& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
/// The squared length of the vector rounded to single precision, summed in single precision.
inline float lengthSquaredAsFloat(const Vector2<double>& v) {
    const float x = static_cast<float>(v.x), y = static_cast<float>(v.y);
    return x * x + y * y;
}
inline float lengthSquaredAsFloat(const Vector2<float>& v) {
    return v.x * v.x + v.y * v.y;
}
template <class T>
float lengthSquaredAsFloat(const Vector3<T>& v) {
    const float x = static_cast<float>(v.x), y = static_cast<float>(v.y), z = static_cast<float>(v.z);
    return x * x + y * y + z * z;
}
/// The unit vector along v, its length computed in single precision; zero when that length is not positive.
template <class V>
V unitAsFloat(const V& v) {
    const float length = std::sqrt(lengthSquaredAsFloat(v));
    if (!(length > 0.0f)) {
        return scaled(v, decltype(v.x)(0));
    }
    using T = decltype(v.x);
    V out = v;
    out.x = static_cast<T>(v.x / length);
    out.y = static_cast<T>(v.y / length);
    if constexpr (requires { v.z; }) {
        out.z = static_cast<T>(v.z / length);
    }
    return out;
}

/// w0 * p0 + w1 * p1 + w2 * p2 + w3 * p3, the weights widened to the points' type, summed left to right.
template <class V>
V weighted(const float w[4], const V& p0, const V& p1, const V& p2, const V& p3) {
    using T = decltype(p0.x);
    return add(add(add(scaled(p0, T(w[0])), scaled(p1, T(w[1]))), scaled(p2, T(w[2]))), scaled(p3, T(w[3])));
}

}  // namespace spline_detail

/// What differs between the spline instances. The planar trajectory spline writes its weights as in its
/// road builders and samples its chords at k times the single-precision 1/14; it has no tag word.
template <class Node>
struct SplineTraits {
    struct Extra {
        friend void swap(Extra&, Extra&) noexcept {}
    };
    static void positionWeights(float t, float w[4]) {
        const float t2 = t * t, t3 = t2 * t;
        w[0] = 3.0f * t2 - t3 - 3.0f * t + 1.0f;
        w[1] = 3.0f * t3 - 6.0f * t2 + 3.0f * t;
        w[2] = 3.0f * t2 - 3.0f * t3;
        w[3] = t3;
    }
    static void derivativeWeights(float t, float w[4]) {
        const float t2 = t * t;
        w[0] = 6.0f * t - 3.0f * t2 - 3.0f;
        w[1] = 9.0f * t2 - 12.0f * t + 3.0f;
        w[2] = 6.0f * t - 9.0f * t2;
        w[3] = 3.0f * t2;
    }
    static float chordParameter(int k) { return static_cast<float>(k) * (1.0f / 14.0f); }
};

/// The cord spline of the effects: its weights in Bernstein order, chords at k / 14, and one spare word
/// that its creators set to -1 and `swap` exchanges.
template <>
struct SplineTraits<NodeBezier3<float>> {
    struct Extra {
        int tag = -1;
        friend void swap(Extra& a, Extra& b) noexcept { std::swap(a.tag, b.tag); }
    };
    static void positionWeights(float t, float w[4]) {
        const float t2 = t * t, t3 = t2 * t;
        w[0] = 1.0f - 3.0f * t + 3.0f * t2 - t3;
        w[1] = 3.0f * t - 6.0f * t2 + 3.0f * t3;
        w[2] = 3.0f * t2 - 3.0f * t3;
        w[3] = t3;
    }
    static void derivativeWeights(float t, float w[4]) {
        const float t2 = t * t;
        w[0] = -3.0f + 6.0f * t - 3.0f * t2;
        w[1] = 3.0f - 12.0f * t + 9.0f * t2;
        w[2] = 6.0f * t - 9.0f * t2;
        w[3] = 3.0f * t2;
    }
    static float chordParameter(int k) { return static_cast<float>(k) / 14.0f; }
};

/// A piecewise cubic Bezier curve with shape-keeping edits: splitting a segment, cutting the curve, dropping
/// or copying its tail, joining two splines open or closed, and reversing. Edits that move a node fit the
/// neighbouring arms so that the new pieces follow the old curve (see `fitArms`).
template <class Scalar, class Pos, class Dir, class Node>
class SplineBezier : public InterfaceSpline<Scalar, Pos, Dir> {
public:
    using Traits = SplineTraits<Node>;
    /// Nineteen points of the old curve that a refitted piece must follow.
    static constexpr int kFitSamples = 19;
    /// Points of a candidate piece: 15, so 14 chords.
    static constexpr int kChordPoints = 15;

    SplineBezier() : nodes(1) {}
    SplineBezier(const SplineBezier& other) : closed(other.closed), nodes(other.nodes), extra(other.extra) {}
    SplineBezier& operator=(const SplineBezier& other) {
        if (this != &other) {
            closed = other.closed;
            nodes = other.nodes;
            extra = other.extra;
        }
        return *this;
    }
    ~SplineBezier() = default;

    /// 0 open, 1 closed.
    int closed = 0;
    /// The nodes; a new spline grows one node at a time.
    ArrayGrowSimple<Node> nodes;
    /// The instance's own extra state (see `SplineTraits`).
    typename Traits::Extra extra;

    int count() const { return nodes.count; }

    // -- evaluation ----------------------------------------------------------------------------------------

    int isClosed() const override { return closed; }
    int getNumSegments() const override { return nodes.count - 1; }

    void computePosDir(Scalar t, Pos* pos, Dir* dir) const override {
        int seg = 0;
        float local = 0.0f;
        if (t > Scalar(0)) {
            const int segments = getNumSegments();
            // Compared before the cast: a parameter beyond every int must land on the last segment too.
            if (!(t < static_cast<Scalar>(segments))) {
                seg = segments - 1;
                local = 1.0f;
            } else {
                seg = static_cast<int>(t);
                local = static_cast<float>(t - static_cast<Scalar>(seg));
            }
        }
        computePos(seg, local, pos);
        if (dir) {
            computeDir(seg, local, dir);
        }
    }

    Pos* computePos(int seg, float t, Pos* out) const override {
        *out = bezierPoint(nodes[seg], nodes[seg + 1], t);
        return out;
    }

    Dir* computeDir(int seg, float t, Dir* out) const override {
        *out = bezierDerivative(nodes[seg], nodes[seg + 1], t);
        return out;
    }

    /// The point at t of the segment from node a to node b.
    static Pos bezierPoint(const Node& a, const Node& b, float t) {
        float w[4];
        Traits::positionWeights(t, w);
        return spline_detail::weighted(w, a.pos, a.cp2, b.cp1, b.pos);
    }

    /// The derivative at t of the segment from node a to node b.
    static Dir bezierDerivative(const Node& a, const Node& b, float t) {
        float w[4];
        Traits::derivativeWeights(t, w);
        return spline_detail::weighted(w, a.pos, a.cp2, b.cp1, b.pos);
    }

    // -- editing -------------------------------------------------------------------------------------------

    /// Exchanges the closed flag, the whole node storage and the extra state.
    virtual void swap(SplineBezier& other) {
        std::swap(closed, other.closed);
        std::swap(nodes, other.nodes);
        using std::swap;
        swap(extra, other.extra);
    }

    /// The point of the first node (end 0) or of the last node (any other end).
    virtual const Pos* getEndNodePos(int end) const {
        if (nodes.count < 2) {
            INTERNAL_ERROR("spline: getEndNodePos() out of order");
        }
        return end == 0 ? &nodes[0].pos : &nodes[nodes.count - 1].pos;
    }

    /// The arm that points from the end into the curve, not normalised.
    virtual void getEndNodeDir(int end, Dir* out) const {
        if (nodes.count < 2) {
            INTERNAL_ERROR("spline: getEndNodeDir() out of order");
        }
        if (end == 0) {
            *out = spline_detail::sub(nodes[0].cp2, nodes[0].pos);
        } else {
            const Node& last = nodes[nodes.count - 1];
            *out = spline_detail::sub(last.cp1, last.pos);
        }
    }

    /// 0 for the first node, 1 for the last, -1 for any other node and for every node of a closed spline.
    virtual int getEndIndex(int node) const {
        if (closed) {
            return -1;
        }
        if (node == 0) {
            return 0;
        }
        return node == nodes.count - 1 ? 1 : -1;
    }

    /// Reverses the node order and exchanges the arms of every node; the closed flag stays.
    virtual void reverse() {
        const int n = nodes.count;
        if (n < 2) {
            return;
        }
        for (int i = 0; i < n / 2; ++i) {
            std::swap(nodes[i], nodes[n - 1 - i]);
        }
        for (int i = 0; i < n; ++i) {
            std::swap(nodes[i].cp1, nodes[i].cp2);
        }
    }

    /// This becomes the closed loop a then b (either may be this spline itself); a's last point must be b's first and b's last a's first.
    virtual void connectIntoClosed(const SplineBezier& a, const SplineBezier& b) {
        if (a.isClosed() || b.isClosed()) {
            INTERNAL_ERROR("connectIntoClosed(): closed(!) spline(s)");
        }
        if (a.getNumSegments() < 1 || b.getNumSegments() < 1) {
            INTERNAL_ERROR("connectIntoClosed(): empty spline(s)");
        }
        if (!spline_detail::same(a.lastNode().pos, b.nodes[0].pos)) {
            INTERNAL_ERROR("connectIntoClosed(): first link not same");
        }
        if (!spline_detail::same(a.nodes[0].pos, b.lastNode().pos)) {
            INTERNAL_ERROR("connectIntoClosed(): second link not same");
        }
        if (&a == this || &b == this) {
            const SplineBezier first(a), second(b);
            connectIntoClosed(first, second);
            return;
        }
        joinNodes(a, b);
        closed = 1;
        nodes[a.nodes.count - 1].cp2 = b.nodes[0].cp2;
        nodes[0].cp1 = lastNode().cp1;
        lastNode().cp2 = nodes[0].cp2;
    }

    /// This becomes a followed by b (either may be this spline itself). With checkLink set, a's last point must equal b's first exactly; else
    /// b's first point is dropped and its outgoing arm moves to a's last point.
    virtual void connect(const SplineBezier& a, const SplineBezier& b, int checkLink) {
        if (a.isClosed() || b.isClosed()) {
            INTERNAL_ERROR("connect(): closed(!) spline(s)");
        }
        if (a.getNumSegments() < 1 || b.getNumSegments() < 1) {
            INTERNAL_ERROR("connect(): empty spline(s)");
        }
        if (checkLink && !spline_detail::same(a.lastNode().pos, b.nodes[0].pos)) {
            INTERNAL_ERROR("connect(): link not same");
        }
        if (&a == this || &b == this) {
            const SplineBezier first(a), second(b);
            connect(first, second, checkLink);
            return;
        }
        joinNodes(a, b);
        closed = 0;
        Node& joint = nodes[a.nodes.count - 1];
        joint.cp2 = spline_detail::add(joint.pos, spline_detail::sub(b.nodes[0].cp2, b.nodes[0].pos));
    }

    /// out becomes the open spline of nodes node .. count - 1; this spline is unchanged unless it is out.
    virtual void getTailPart(int node, SplineBezier& out) const {
        if (node < 0 || node >= nodes.count - 1) {
            INTERNAL_ERROR("getTailPart(): bad node");
        }
        if (&out == this) {
            SplineBezier tail;
            getTailPart(node, tail);
            std::swap(out.nodes, tail.nodes);
            out.closed = 0;
            return;
        }
        out.closed = 0;
        out.nodes.Reset(nodes.count - node);
        for (int i = node; i < nodes.count; ++i) {
            out.nodes.Add(nodes[i]);
        }
    }

    /// Keeps nodes 0 .. node - 1 and opens the spline; the storage stays.
    virtual void delTailPart(int node) {
        if (node < 2 || node >= nodes.count) {
            INTERNAL_ERROR("delTailPart(): bad node");
        }
        closed = 0;
        nodes.count = node;
    }

    /// Ends the curve at parameter t of segment seg, refitting the arm at node seg to follow the old curve.
    virtual void cutTailPart(int seg, float t, Scalar stepTol, Scalar errTol, Scalar minArm, Scalar maxArm) {
        if (seg < 0 || seg >= nodes.count - 1) {
            INTERNAL_ERROR("cutTailPart(): bad node");
        }
        closed = 0;
        const Pos a = nodes[seg].pos;
        const Dir dirA = spline_detail::unitAsFloat(spline_detail::sub(nodes[seg].cp2, a));
        Pos q;
        Dir d;
        computePos(seg, t, &q);
        computeDir(seg, t, &d);
        d = spline_detail::unitAsFloat(spline_detail::scaled(d, Scalar(-1)));
        Pos samples[kFitSamples];
        sampleTowardStart(seg, t, samples);
        Scalar armA = 0, armQ = 0;
        fitPiece(samples, a, q, dirA, d, stepTol, errTol, minArm, maxArm, &armA, &armQ);
        nodes[seg].cp2 = spline_detail::add(a, spline_detail::scaled(dirA, armA));
        Node& end = nodes[seg + 1];
        end.pos = q;
        end.cp1 = spline_detail::add(q, spline_detail::scaled(d, armQ));
        end.cp2 = q;
        if (seg + 1 < getNumSegments()) {
            delTailPart(seg + 2);
        }
    }

    /// Inserts a node at parameter t of segment seg; both new pieces are refitted to follow the old segment.
    virtual void insertNode(int seg, float t, Scalar stepTol, Scalar errTol, Scalar minArm, Scalar maxArm) {
        if (seg < 0 || seg >= nodes.count - 1) {
            INTERNAL_ERROR("insertNode(): bad node");
        }
        Pos q;
        Dir d;
        computePos(seg, t, &q);
        computeDir(seg, t, &d);
        d = spline_detail::scaled(spline_detail::unitAsFloat(d), Scalar(-1));

        Pos leftSamples[kFitSamples], rightSamples[kFitSamples];
        sampleTowardStart(seg, t, leftSamples);
        sampleTowardEnd(seg, t, rightSamples);

        Node left = nodes[seg], right = nodes[seg + 1], fresh;
        fresh.pos = q;
        const Dir dirA = spline_detail::unitAsFloat(spline_detail::sub(left.cp2, left.pos));
        Scalar armA = 0, armQ = 0;
        fitPiece(leftSamples, left.pos, q, dirA, d, stepTol, errTol, minArm, maxArm, &armA, &armQ);
        left.cp2 = spline_detail::add(left.pos, spline_detail::scaled(dirA, armA));
        fresh.cp1 = spline_detail::add(q, spline_detail::scaled(d, armQ));

        d = spline_detail::scaled(d, Scalar(-1));
        const Dir dirB = spline_detail::unitAsFloat(spline_detail::sub(right.cp1, right.pos));
        Scalar armB = 0;
        fitPiece(rightSamples, right.pos, q, dirB, d, stepTol, errTol, minArm, maxArm, &armB, &armQ);
        right.cp1 = spline_detail::add(right.pos, spline_detail::scaled(dirB, armB));
        fresh.cp2 = spline_detail::add(q, spline_detail::scaled(d, armQ));

        nodes[seg] = left;
        nodes[seg + 1] = right;
        nodes.Insert(seg + 1, fresh);
    }

    /// Makes the open spline through the points: interior arms lie along the chord of the two neighbours,
    /// 0.33 of the adjacent distances long; the end arms are the caller's. Fewer than one point: empty.
    void buildFromPoints(const Pos* points, int n, const Dir& startArm, const Dir& endArm) {
        closed = 0;
        nodes.count = 0;
        for (int i = 0; i < n; ++i) {
            Node node;
            node.cp1 = node.pos = node.cp2 = points[i];
            if (i == 0) {
                node.cp2 = spline_detail::add(points[0], startArm);
            } else if (i == n - 1) {
                node.cp1 = spline_detail::add(points[i], endArm);
            } else {
                setInteriorArms(points[i - 1], points[i], points[i + 1], &node);
            }
            nodes.Add(node);
        }
    }

    /// Fits the arm lengths l0 (at p0, along unit d0) and l3 (at p3, along unit d3) so that the cubic
    /// p0, p0 + l0 d0, p3 + l3 d3, p3 follows the samples: a coordinate search that alternates between the
    /// arms and shrinks an arm's step when neither direction helps twice running. Both lengths stay within
    /// [lo, max(lo, hi)]. The result is the final largest squared distance of a sample from the piece; the
    /// lengths hold the best values found.
    static Scalar fitArms(const Pos* samples, const Pos& p0, const Pos& p3, const Dir& d0, const Dir& d3,
                          Scalar* l0, Scalar* l3, Scalar lo, Scalar hi, Scalar stepTol, Scalar errTol) {
        const Scalar upper = lo > hi ? lo : hi;
        Scalar arm[2] = {clampArm(*l0, lo, upper), clampArm(*l3, lo, upper)};
        Scalar step0 = (arm[0] + arm[1]) * Scalar(0.5) * Scalar(0.2f);
        if (Scalar(5) * step0 > upper - lo) {
            step0 = (upper - lo) / Scalar(5);
        }
        for (Scalar& l : arm) {
            if (l - step0 <= lo) {
                l = lo + step0;
            }
            if (l + step0 >= upper) {
                l = upper - step0;
            }
        }
        *l0 = arm[0];
        *l3 = arm[1];
        auto deviation = [&](Scalar a, Scalar b) {
            return maxDeviation(p0, spline_detail::add(p0, spline_detail::scaled(d0, a)),
                                spline_detail::add(p3, spline_detail::scaled(d3, b)), p3, samples);
        };
        Scalar best = deviation(arm[0], arm[1]);
        if (best <= errTol || !(step0 > stepTol) || !(step0 > Scalar(0))) {
            return best;
        }
        Scalar step[2] = {step0, step0};
        int current = 0;
        bool improved = true;
        // A step is spent once it is within the tolerance, or once it is lost in the rounding of the first
        // step (a tolerance that is not positive, or not a number, would otherwise never end the search).
        const Scalar floor = std::numeric_limits<Scalar>::epsilon() * step0;
        auto spent = [stepTol, floor](Scalar s) { return !(s > stepTol) || !(s > floor); };
        for (;;) {
            if (spent(step[current])) {
                current ^= 1;
                if (spent(step[current])) {
                    break;
                }
                improved = false;
                continue;
            }
            Scalar minus = arm[current] - step[current];
            if (minus <= lo) {
                minus = lo;
            }
            Scalar plus = arm[current] + step[current];
            if (plus >= upper) {
                plus = upper;
            }
            Scalar trial[2] = {arm[0], arm[1]};
            trial[current] = minus;
            const Scalar minusError = deviation(trial[0], trial[1]);
            trial[current] = plus;
            const Scalar plusError = deviation(trial[0], trial[1]);
            const bool takeMinus = minusError <= plusError;
            const Scalar candidate = takeMinus ? minusError : plusError;
            if (candidate < best) {
                best = candidate;
                arm[current] = takeMinus ? minus : plus;
                *l0 = arm[0];
                *l3 = arm[1];
                improved = true;
                if (best <= errTol) {
                    break;
                }
            } else {
                if (!improved) {
                    step[current] *= Scalar(0.7f);
                }
                improved = false;
            }
            current ^= 1;
        }
        return best;
    }

    /// The largest squared distance of the samples from the 14-chord polyline of the cubic p0..p3. Each
    /// sample's search starts at the chord nearest to the previous sample.
    static Scalar maxDeviation(const Pos& p0, const Pos& p1, const Pos& p2, const Pos& p3, const Pos* samples) {
        Node a, b;
        a.pos = p0;
        a.cp2 = p1;
        b.cp1 = p2;
        b.pos = p3;
        Pos chord[kChordPoints];
        for (int k = 0; k < kChordPoints; ++k) {
            chord[k] = bezierPoint(a, b, Traits::chordParameter(k));
        }
        Scalar worst = 0;
        int nearest = 0;
        for (int s = 0; s < kFitSamples; ++s) {
            Scalar best = 0;
            bool first = true;
            for (int c = nearest; c < kChordPoints - 1; ++c) {
                bool before = false;
                const Scalar d = distanceToChord(samples[s], chord[c], chord[c + 1], &before);
                if (first || d <= best) {
                    best = d;
                    nearest = c;
                    first = false;
                } else if (before) {
                    break;
                }
            }
            if (best > worst) {
                worst = best;
            }
        }
        return worst;
    }

private:
    Node& lastNode() { return nodes[nodes.count - 1]; }
    const Node& lastNode() const { return nodes[nodes.count - 1]; }

    /// This spline's nodes become a's, then b's from the second on.
    void joinNodes(const SplineBezier& a, const SplineBezier& b) {
        nodes.Reset(a.nodes.count + b.nodes.count - 1);
        for (int i = 0; i < a.nodes.count; ++i) {
            nodes.Add(a.nodes[i]);
        }
        for (int i = 1; i < b.nodes.count; ++i) {
            nodes.Add(b.nodes[i]);
        }
    }

    /// The old segment at (i 0.05 + 0.05) t: from its start toward the parameter t.
    void sampleTowardStart(int seg, float t, Pos* out) const {
        for (int i = 0; i < kFitSamples; ++i) {
            computePos(seg, (static_cast<float>(i) * 0.05f + 0.05f) * t, out + i);
        }
    }

    /// The old segment at 1 - (i 0.05 + 0.05)(1 - t): from its end toward the parameter t.
    void sampleTowardEnd(int seg, float t, Pos* out) const {
        for (int i = 0; i < kFitSamples; ++i) {
            computePos(seg, 1.0f - (static_cast<float>(i) * 0.05f + 0.05f) * (1.0f - t), out + i);
        }
    }

    /// Fits a piece from p0 to q: both arms start at min(maxArm, 0.33 |q - p0|) within
    /// [minArm, min(maxArm, 5 |q - p0|)].
    static void fitPiece(const Pos* samples, const Pos& p0, const Pos& q, const Dir& d0, const Dir& dq,
                         Scalar stepTol, Scalar errTol, Scalar minArm, Scalar maxArm, Scalar* l0, Scalar* lq) {
        const Pos chord = spline_detail::sub(q, p0);
        const Scalar dist = std::sqrt(spline_detail::dot(chord, chord));
        const Scalar third = static_cast<Scalar>(0.33f) * dist;
        const Scalar start = maxArm < third ? maxArm : third;
        const Scalar reach = Scalar(5) * dist;
        const Scalar hi = maxArm < reach ? maxArm : reach;
        *l0 = start;
        *lq = start;
        fitArms(samples, p0, q, d0, dq, l0, lq, minArm, hi, stepTol, errTol);
    }

    static Scalar clampArm(Scalar l, Scalar lo, Scalar upper) {
        if (l <= lo) {
            return lo;
        }
        return l >= upper ? upper : l;
    }

    /// Squared distance from s to the chord a-b; before is set when s projects at or before a.
    static Scalar distanceToChord(const Pos& s, const Pos& a, const Pos& b, bool* before) {
        const Pos ab = spline_detail::sub(b, a);
        const Pos as = spline_detail::sub(s, a);
        const Scalar proj = spline_detail::dot(as, ab);
        if (proj <= Scalar(0)) {
            *before = true;
            return spline_detail::dot(as, as);
        }
        const Scalar abab = spline_detail::dot(ab, ab);
        if (proj >= abab) {
            const Pos bs = spline_detail::sub(s, b);
            return spline_detail::dot(bs, bs);
        }
        const Pos foot = spline_detail::add(a, spline_detail::scaled(ab, proj / abab));
        const Pos fs = spline_detail::sub(s, foot);
        return spline_detail::dot(fs, fs);
    }

    static void setInteriorArms(const Pos& prev, const Pos& here, const Pos& next, Node* node) {
        const Pos u = spline_detail::sub(next, prev);
        const Scalar length = std::sqrt(spline_detail::dot(u, u));
        if (!(length >= Scalar(1e-7))) {
            return;
        }
        const Pos unit = spline_detail::scaled(u, Scalar(1) / length);
        const Pos back = spline_detail::sub(here, prev), ahead = spline_detail::sub(next, here);
        const Scalar armIn = static_cast<Scalar>(0.33f) * std::sqrt(spline_detail::dot(back, back));
        const Scalar armOut = static_cast<Scalar>(0.33f) * std::sqrt(spline_detail::dot(ahead, ahead));
        node->cp1 = spline_detail::sub(here, spline_detail::scaled(unit, armIn));
        node->cp2 = spline_detail::add(here, spline_detail::scaled(unit, armOut));
    }
};

/// The map's trajectory spline: planar, double-precision points.
using SplineBezier2d = SplineBezier<double, Vector2<double>, Vector2<double>, NodeBezier2<double>>;
/// The effects' cord spline: spatial, single-precision points.
using SplineBezier3f = SplineBezier<float, Vector3<float>, Vector3<float>, NodeBezier3<float>>;

}  // namespace corelib
