// The four damages of the sweep. Each is seeded by the case's name, so that a case damages its file the same way
// in every run and on every machine.
using System;
using System.Collections.Generic;
using System.Text;

namespace dornel.damage
{
    internal enum DamageKind
    {
        Truncated,
        Flipped,
        FfHeader,
        HugeCounts,
    }

    internal static class Damage
    {
        /// <summary>The damages by the names the cases use.</summary>
        internal static readonly string[] Names = { "truncated", "flipped", "ffheader", "hugecounts" };

        private const int FlippedBits = 8;
        /// <summary>Half the flips land in the first bytes, where formats keep their sizes and counts.</summary>
        private const int HeaderBytes = 256;
        private const int FfHeaderBytes = 64;
        /// <summary>Count-like words are looked for this far into a binary file, and this many are made huge.</summary>
        private const int CountSearchBytes = 4096;
        private const int HugeWords = 4;
        private const uint LargestCount = 65535;
        private const uint HugeWord = 0x7ffffff0;
        private const string HugeNumber = "2147483647";

        internal static DamageKind Parse(string name)
        {
            int index = Array.IndexOf(Names, name);
            if (index < 0)
                throw new ArgumentException("unknown damage '" + name + "' (" + string.Join(", ", Names) + ")");
            return (DamageKind)index;
        }

        /// <summary>The file's bytes damaged so; seed names the case.</summary>
        internal static byte[] Apply(byte[] bytes, DamageKind kind, string seed)
        {
            var random = new SeededRandom(seed);
            switch (kind)
            {
                case DamageKind.Truncated: return Truncate(bytes, random);
                case DamageKind.Flipped: return Flip(bytes, random);
                case DamageKind.FfHeader: return FfHeader(bytes);
                default: return IsText(bytes) ? HugeTextNumbers(bytes) : HugeBinaryCounts(bytes, random);
            }
        }

        /// <summary>Cut between a quarter and three quarters of the length.</summary>
        private static byte[] Truncate(byte[] bytes, SeededRandom random)
        {
            int length = bytes.Length / 4 + random.Below(bytes.Length / 2 + 1);
            var cut = new byte[Math.Min(length, Math.Max(0, bytes.Length - 1))];
            Array.Copy(bytes, cut, cut.Length);
            return cut;
        }

        private static byte[] Flip(byte[] bytes, SeededRandom random)
        {
            var flipped = (byte[])bytes.Clone();
            if (flipped.Length == 0)
                return flipped;
            for (int i = 0; i < FlippedBits; i++)
            {
                int reach = i % 2 == 0 ? Math.Min(HeaderBytes, flipped.Length) : flipped.Length;
                flipped[random.Below(reach)] ^= (byte)(1 << random.Below(8));
            }
            return flipped;
        }

        private static byte[] FfHeader(byte[] bytes)
        {
            var damaged = (byte[])bytes.Clone();
            for (int i = 0; i < Math.Min(FfHeaderBytes, damaged.Length); i++)
                damaged[i] = 0xff;
            return damaged;
        }

        /// <summary>Aligned little-endian words that could be a count (1 to 65535) near the start, a few of them
        /// (always the first) made huge.</summary>
        private static byte[] HugeBinaryCounts(byte[] bytes, SeededRandom random)
        {
            var candidates = new List<int>();
            for (int at = 0; at + 4 <= Math.Min(CountSearchBytes, bytes.Length); at += 4)
            {
                uint word = BitConverter.ToUInt32(bytes, at);
                if (word >= 1 && word <= LargestCount)
                    candidates.Add(at);
            }
            var damaged = (byte[])bytes.Clone();
            for (int i = 0; i < HugeWords && candidates.Count > 0; i++)
            {
                int pick = i == 0 ? 0 : random.Below(candidates.Count);
                Array.Copy(BitConverter.GetBytes(HugeWord), 0, damaged, candidates[pick], 4);
                candidates.RemoveAt(pick);
            }
            return damaged;
        }

        /// <summary>Every whole number of a text file (digits between spaces, tabs, line ends, '=' or ',')
        /// made huge.</summary>
        private static byte[] HugeTextNumbers(byte[] bytes)
        {
            string text = Encoding.GetEncoding(1252).GetString(bytes);
            var damaged = new StringBuilder(text.Length);
            int i = 0;
            while (i < text.Length)
            {
                int end = i;
                while (end < text.Length && char.IsDigit(text[end]))
                    end++;
                if (end > i && IsSeparator(text, i - 1) && IsSeparator(text, end))
                {
                    damaged.Append(HugeNumber);
                    i = end;
                    continue;
                }
                damaged.Append(text, i, Math.Max(1, end - i));
                i += Math.Max(1, end - i);
            }
            return Encoding.GetEncoding(1252).GetBytes(damaged.ToString());
        }

        private static bool IsSeparator(string text, int at)
        {
            return at < 0 || at >= text.Length || " \t\r\n=,;".IndexOf(text[at]) >= 0;
        }

        /// <summary>Text: no zero bytes and almost only printable characters in the first bytes.</summary>
        internal static bool IsText(byte[] bytes)
        {
            int look = Math.Min(bytes.Length, CountSearchBytes), printable = 0;
            for (int i = 0; i < look; i++)
            {
                byte b = bytes[i];
                if (b == 0)
                    return false;
                if (b >= 32 || b == '\t' || b == '\r' || b == '\n')
                    printable++;
            }
            return look > 0 && printable >= look * 95 / 100;
        }
    }

    /// <summary>xorshift64* seeded from the 64-bit FNV-1a hash of a name.</summary>
    internal sealed class SeededRandom
    {
        private ulong state;

        internal SeededRandom(string seed)
        {
            state = 14695981039346656037UL;
            foreach (char c in seed)
            {
                state ^= c;
                state *= 1099511628211UL;
            }
            if (state == 0)
                state = 1;
        }

        /// <summary>0 to bound - 1; 0 when bound is 0 or less.</summary>
        internal int Below(int bound)
        {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            ulong value = state * 2685821657736338717UL;
            return bound <= 0 ? 0 : (int)((value >> 33) % (ulong)bound);
        }
    }
}
