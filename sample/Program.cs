// The sample: a small flight that shows what the engine does.
using System;

namespace Sample
{
    public static class Program
    {
        public static int Main(string[] args)
        {
            Console.WriteLine("Dornel sample");
            return 0;
        }
    }
}
