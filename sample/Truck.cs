// The village's fuel truck: it drives from the lane south of the village up into the village on a path that
// the engine's ground pathfinding finds over the landscape's own type maps (64 m cells, roads preferred by a
// wheeled mover), and turns back when it arrives. Its wheels keep to the ground that the landscape answers.
using System;
using dornel.core;
using dornel.core.pathfind;
using dornel.GP;

namespace Sample
{
    internal sealed class Truck : IDisposable
    {
        private const string MeshFile = "$core/3do/sample/fueltruck.sim";
        /// <summary>The pass map from the landscape: its cells, counted from block 0, and their size.</summary>
        private const int BlockCells = 128, MapBlocks = 4;
        private const float CellSize = 64.0f, RoadWidth = 5.0f;
        /// <summary>What stands for the world beyond the map: water (terrain class 7), closed to the truck.</summary>
        private const int OutsideWater = 7 << 2;
        private const int WheeledMover = 0, SearchBlock = 0;
        private const double Speed = 12.0;
        /// <summary>How far ahead along the path the truck looks to steer, metres.</summary>
        private const double LookAhead = 24.0;

        private readonly Mesh mesh = new Mesh();
        private readonly Func<float, float, float> ground;
        private readonly double[] fromPoint, toPoint;
        private float[] path;
        private double[] reached;  // the distance along the path at each node
        private double along;
        private double x, y, yaw;

        /// <summary>A truck that drives between two places (x, y in metres) on the ground that ground(x, y)
        /// answers; it does nothing when its mesh does not load or the engine finds no path.</summary>
        internal Truck(double fromX, double fromY, double toX, double toY, Func<float, float, float> ground)
        {
            this.ground = ground;
            fromPoint = new[] { fromX, fromY };
            toPoint = new[] { toX, toY };
            x = fromX;
            y = fromY;
            if (!mesh.load(MeshFile, null))
                Console.Error.WriteLine("sample: {0} did not load; the truck stays in its garage", MeshFile);
            int cells = BlockCells * MapBlocks;
            WPathFind.SetMap(null, 0, OutsideWater, cells, cells, CellSize, RoadWidth, null, 0);
            WPathFind.SetMoverType(WheeledMover);
            FindPath(fromPoint, toPoint);
        }

        public void Dispose()
        {
            WPathFind.UnloadMap();
            mesh.Dispose();
        }

        /// <summary>Asks the engine for a path and starts along it; keeps the old one when there is none.</summary>
        private void FindPath(double[] from, double[] to)
        {
            float[] found = null;
            if (WPathFind.SetStartPoint(SearchBlock, (float)from[0], (float)from[1]))
                found = WPathFind.BuildPath(SearchBlock, (float)to[0], (float)to[1]);
            if (found == null || found.Length < 8)
            {
                if (path == null)
                    Console.Error.WriteLine("sample: no way for the truck from ({0:F0}, {1:F0}) to ({2:F0}, {3:F0})",
                                            from[0], from[1], to[0], to[1]);
                return;
            }
            path = found;
            reached = new double[path.Length / 4];
            for (int i = 1; i < reached.Length; i++)
                reached[i] = reached[i - 1] + Math.Sqrt(Square(path[4 * i] - path[4 * i - 4]) +
                                                        Square(path[4 * i + 1] - path[4 * i - 3]));
            along = 0.0;
            Place();
            Console.WriteLine("The truck drives {0:F0} m on a path of {1} nodes", reached[reached.Length - 1],
                              reached.Length);
        }

        private static double Square(double v) { return v * v; }

        /// <summary>The point of the path at a distance along it (its ends beyond them).</summary>
        private void PointAt(double s, out double px, out double py)
        {
            int i = 1;
            while (i < reached.Length - 1 && reached[i] < s)
                i++;
            double span = reached[i] - reached[i - 1];
            double f = span > 0.0 ? Math.Max(0.0, Math.Min(1.0, (s - reached[i - 1]) / span)) : 1.0;
            px = path[4 * i - 4] + (path[4 * i] - path[4 * i - 4]) * f;
            py = path[4 * i - 3] + (path[4 * i + 1] - path[4 * i - 3]) * f;
        }

        /// <summary>The truck on its path, facing a point a little ahead, so it rounds the path's corners.</summary>
        private void Place()
        {
            PointAt(along, out x, out y);
            double ax, ay;
            PointAt(along + LookAhead, out ax, out ay);
            if (Math.Abs(ax - x) + Math.Abs(ay - y) > 0.01)
                yaw = Math.Atan2(ay - y, ax - x) * 180.0 / Math.PI;
        }

        /// <summary>Moves the truck dt seconds along its path; at the end it asks for the way back.</summary>
        internal void Update(double dt)
        {
            if (path == null)
                return;
            along += Speed * dt;
            if (along < reached[reached.Length - 1])
            {
                Place();
                return;
            }
            // Arrived: back the other way.
            double[] from = new[] { x, y };
            bool outward = Math.Abs(x - toPoint[0]) + Math.Abs(y - toPoint[1]) <
                           Math.Abs(x - fromPoint[0]) + Math.Abs(y - fromPoint[1]);
            FindPath(from, outward ? fromPoint : toPoint);
        }

        /// <summary>Lists the truck in the render world's frame; the model's nose is its x axis.</summary>
        internal void AddToWorld()
        {
            if (path == null || !mesh.Loaded)
                return;
            mesh.setPos(new Loc(x, y, ground((float)x, (float)y), yaw, 0.0, 0.0));
            if (mesh.isPotentiallyVisible())
                WRenderWorld.AddDynamicMeshObj(mesh, null, false);
        }
    }
}
